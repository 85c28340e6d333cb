#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The one ISO-8601 form exchanged with providers: "YYYY-MM-DDTHH:MM:SSZ", always UTC.
namespace quillory {

// Seconds since 1970 of "YYYY-MM-DDTHH:MM:SS[.fraction]Z"; nullopt for any other text
// (an offset other than "Z", trailing text, a missing part).
std::optional<std::int64_t> parse_utc_time(const std::string& text);

// `seconds` since 1970 as "YYYY-MM-DDTHH:MM:SSZ".
std::string utc_time_text(std::int64_t seconds);

}  // namespace quillory
