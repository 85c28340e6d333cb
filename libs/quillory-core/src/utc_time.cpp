/*
 * Converts between seconds since 1970 and the UTC text form: strptime and timegm read it, gmtime_r
 * and strftime write it.
 */
#include "quillory/utc_time.hpp"

#include <ctime>

namespace quillory {

std::optional<std::int64_t> parse_utc_time(const std::string& text) {
  std::tm tm{};
  const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
  if (!end) return std::nullopt;
  // A fraction is skipped, not rounded, so ".9" keeps the whole second; a lone "." passes too.
  if (*end == '.') {
    ++end;
    while (*end >= '0' && *end <= '9') ++end;
  }
  if (*end != 'Z' || end[1] != '\0') return std::nullopt;
  return static_cast<std::int64_t>(timegm(&tm));
}

std::string utc_time_text(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buffer;
}

}  // namespace quillory
