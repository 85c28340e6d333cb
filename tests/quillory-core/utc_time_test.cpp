#include "quillory/utc_time.hpp"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// parse_utc_time accepts only a full date and time with 'T' and a final 'Z'. An optional
// fractional second is dropped to the whole second, and anything else gives nullopt. utc_time_text
// formats seconds back into text that parses to the same value.
TEST(UtcTime, ParsesWholeAndFractionalSecondsInUtcOnly) {
  const struct {
    const char* text;
    std::optional<std::int64_t> seconds;
  } cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2026-12-16T04:30:05Z", 1797395405},
      {"2026-12-16T04:30:05.123Z", 1797395405},
      {"2024-02-29T23:59:59Z", 1709251199},
      {"2026-12-16T04:30:05", std::nullopt},
      {"2026-12-16T04:30:05+01:00", std::nullopt},
      {"2026-12-16T04:30:05Z ", std::nullopt},
      {"2026-12-16 04:30:05Z", std::nullopt},
      {"2026-12-16", std::nullopt},
      {"", std::nullopt},
  };
  // Missing 'Z', an offset, trailing space, a space in place of 'T', a date alone and empty text
  // all give nullopt.
  for (const auto& c : cases) EXPECT_EQ(parse_utc_time(c.text), c.seconds) << c.text;
}

TEST(UtcTime, TextReadsBackToTheSameSecond) {
  EXPECT_EQ(utc_time_text(1797395405), "2026-12-16T04:30:05Z");
  for (const std::int64_t t :
       {std::int64_t{0}, std::int64_t{951782400}, std::int64_t{4102444799}}) {
    EXPECT_EQ(parse_utc_time(utc_time_text(t)), t);
  }
}

}  // namespace
}  // namespace quillory
