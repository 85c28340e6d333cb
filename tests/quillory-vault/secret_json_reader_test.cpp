/*
 * Tests read_secret_json, a JSON reader for text that may hold secrets: it must build the same
 * Json value as Json::parse, down to number kinds and key order, and its errors give only a rule
 * and a byte offset, never the text. Nesting is capped at 64 levels.
 */
#include "quillory/vault/secret_json_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory::vault {
namespace {

// The reader agrees with the general parser on every document the vault writes or might.
TEST(SecretJsonReader, ReadsWhatTheGeneralParserReads) {
  // The cases cover whitespace everywhere, escapes including a surrogate pair, raw UTF-8, and
  // integers at the signed and unsigned 64-bit bounds plus 2^64, which must each take the same
  // number kind as in the general parser.
  const std::vector<std::string> documents = {
      R"({"padding":[0,255,7],"wallets":{}})",
      R"( { "a" : [ true , false , null ] ,"b":{"c":[[]]},"d":{} } )",
      R"({"esc":"q\" b\\ s\/ \b\f\n\r\t","u":"\u00e9\u20ac\ud83d\ude00","raw":"é€😀"})",
      R"([0,-0,-1,1,18446744073709551615,-9223372036854775808,18446744073709551616])",
      R"([1.5,-2.25e3,1E-2,0.0,6.02e+23])",
      R"("just a string")",
      "\t\n\r 42 ",
  };
  for (const auto& text : documents) {
    SCOPED_TRACE(text);
    auto read = read_secret_json(text);
    ASSERT_TRUE(read.ok()) << read.message();
    const Json expected = Json::parse(text);
    EXPECT_EQ(*read, expected);
    EXPECT_EQ(read->dump(), expected.dump());  // same number kinds, same key order
  }
}

// Failures name the rule and the byte, never the text around it.
TEST(SecretJsonReader, RefusesBrokenTextWithoutQuotingIt) {
  // Offsets are zero-based: {"k":"SECRET is 12 bytes, so its unterminated string is reported at
  // 12, the end of the text. In [01] the 0 ends the number, so the 1 at byte 2 fails as a missing
  // separator. A string that is not valid UTF-8 is reported at its first content byte, not at the
  // bad byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"k":"SECRET)", "unterminated string at byte 12"},
      {R"({"k":"SECRET","k":"SECRET2"})", "repeated key at byte 27"},
      {R"(["SECRET",])", "invalid value at byte 10"},
      {R"(["SECRET"] x)", "unexpected text after the value at byte 11"},
      {R"({"SECRET" 1})", "expected ':' at byte 10"},
      {R"({"SECRET":1 "b":2})", "expected ',' or '}' at byte 12"},
      {R"([01])", "expected ',' or ']' at byte 2"},
      {R"([1.])", "invalid number at byte 3"},
      {R"([tru])", "invalid literal at byte 1"},
      {R"(["\ud800"])", "lone surrogate at byte 8"},
      {R"(["\udc00"])", "lone surrogate at byte 8"},
      {R"(["\x"])", "invalid escape at byte 4"},
      {"[\"SECRET\x01\"]", "control character in a string at byte 8"},
      {"[\"SECRET\xff\"]", "string is not valid UTF-8 at byte 2"},
      {"", "unexpected end of text at byte 0"},
      {std::string(65, '[') + std::string(65, ']'), "nesting too deep at byte 64"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    auto read = read_secret_json(text);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.message(), message);
    // No message may contain any of the string's content.
    EXPECT_EQ(read.message().find("SECRET"), std::string::npos);
  }
  // 64 levels pass, while 65 fail at byte 64, the 65th opening bracket.
  EXPECT_TRUE(read_secret_json(std::string(64, '[') + std::string(64, ']')).ok());
}

}  // namespace
}  // namespace quillory::vault
