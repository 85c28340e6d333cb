/*
 * A strict JSON parser that builds Json values with SecretText strings. Reader walks the text once
 * by recursive descent from document(), keeping only the byte offset pos_, which every error
 * message reports. Beyond plain JSON rules it rejects repeated keys, nesting deeper than
 * kMaxDepth, lone surrogates, strings that are not valid UTF-8 and any text after the value. The
 * temporary buffer used for numbers is wiped after use.
 */
#include "quillory/vault/secret_json_reader.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "quillory/secret.hpp"
#include "quillory/vault/text.hpp"

namespace quillory::vault {

namespace {

constexpr int kMaxDepth = 64;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void append_utf8(SecretText& out, std::uint32_t code) {
  // Encodes one code point in 1 to 4 bytes; for example 0xE9 gives C3 A9. Callers pass at most
  // 0x10FFFF.
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Result<Json> document() {
    Json value;
    QUILLORY_TRY(value_at(value, 0));
    skip_space();
    // Only whitespace may follow the value, so "1 2" fails here.
    if (pos_ != text_.size()) return error("unexpected text after the value");
    return value;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;

  Error error(const char* rule) const {
    return fail(std::string(rule) + " at byte " + std::to_string(pos_));
  }

  bool more() const { return pos_ < text_.size(); }
  bool next_is(char c) const { return more() && text_[pos_] == c; }
  bool take(char c) {
    if (!next_is(c)) return false;
    ++pos_;
    return true;
  }
  void skip_space() {
    while (more() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                      text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  Status value_at(Json& out, int depth) {
    skip_space();
    if (!more()) return error("unexpected end of text");
    switch (text_[pos_]) {
      case '{':
        return object_at(out, depth);
      case '[':
        return array_at(out, depth);
      case '"': {
        SecretText text;
        QUILLORY_TRY(string_at(text));
        out = Json(std::move(text));
        return {};
      }
      case 't':
        return literal("true", Json(true), out);
      case 'f':
        return literal("false", Json(false), out);
      case 'n':
        return literal("null", Json(nullptr), out);
      default:
        // Anything else is tried as a number; a character that cannot start one yields "invalid
        // value" at its own offset.
        return number_at(out);
    }
  }

  Status literal(std::string_view word, Json value, Json& out) {
    // substr stops at the end of the text, so a cut-off word such as "tru" also fails.
    if (text_.substr(pos_, word.size()) != word) return error("invalid literal");
    pos_ += word.size();
    out = std::move(value);
    return {};
  }

  Status object_at(Json& out, int depth) {
    // The check is on the container: depths 0 to 63 are allowed, so at most 64 arrays or objects
    // can nest.
    if (depth >= kMaxDepth) return error("nesting too deep");
    ++pos_;
    out = Json::object();
    skip_space();
    if (take('}')) return {};
    do {
      skip_space();
      // A trailing comma such as {"a":1,} fails here because a key must follow.
      if (!next_is('"')) return error("expected a key");
      SecretText key;
      QUILLORY_TRY(string_at(key));
      skip_space();
      if (!take(':')) return error("expected ':'");
      Json value;
      QUILLORY_TRY(value_at(value, depth + 1));
      if (out.contains(key)) return error("repeated key");
      out[std::move(key)] = std::move(value);
      skip_space();
    } while (take(','));
    if (!take('}')) return error("expected ',' or '}'");
    return {};
  }

  Status array_at(Json& out, int depth) {
    if (depth >= kMaxDepth) return error("nesting too deep");
    ++pos_;
    out = Json::array();
    skip_space();
    if (take(']')) return {};
    do {
      Json value;
      // A trailing comma in an array reaches value_at with ']' and fails as an invalid value.
      QUILLORY_TRY(value_at(value, depth + 1));
      out.push_back(std::move(value));
      skip_space();
    } while (take(','));
    if (!take(']')) return error("expected ',' or ']'");
    return {};
  }

  Result<std::uint32_t> hex4() {
    // pos_ never exceeds the text size, so this subtraction cannot wrap.
    if (text_.size() - pos_ < 4) return error("unterminated escape");
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      const int digit = (c >= '0' && c <= '9')   ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
      // pos_ has already moved past the bad digit, so the reported offset is one beyond it.
      if (digit < 0) return error("invalid \\u escape");
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
  }

  // A \u escape (the "\u" already read), a surrogate pair taken whole.
  Status unicode_escape(SecretText& out) {
    auto code = hex4();
    if (!code) return code.error();
    if (*code >= 0xDC00 && *code <= 0xDFFF) return error("lone surrogate");
    if (*code >= 0xD800 && *code <= 0xDBFF) {
      if (!take('\\') || !take('u')) return error("lone surrogate");
      auto low = hex4();
      if (!low) return low.error();
      if (*low < 0xDC00 || *low > 0xDFFF) return error("lone surrogate");
      *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
    }
    append_utf8(out, *code);
    return {};
  }

  Status escape(SecretText& out) {
    if (!more()) return error("unterminated string");
    const char c = text_[pos_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out.push_back(c);
        return {};
      case 'b':
        out.push_back('\b');
        return {};
      case 'f':
        out.push_back('\f');
        return {};
      case 'n':
        out.push_back('\n');
        return {};
      case 'r':
        out.push_back('\r');
        return {};
      case 't':
        out.push_back('\t');
        return {};
      case 'u':
        return unicode_escape(out);
      default:
        return error("invalid escape");
    }
  }

  Status string_at(SecretText& out) {
    ++pos_;  // the opening quote
    const std::size_t start = pos_;
    while (true) {
      if (!more()) return error("unterminated string");
      const char c = text_[pos_];
      if (c == '"') break;
      // Raw bytes below 0x20 must be escaped; the cast keeps bytes 0x80 and above, negative as
      // char, out of this test.
      if (static_cast<unsigned char>(c) < 0x20) return error("control character in a string");
      ++pos_;
      if (c == '\\') {
        QUILLORY_TRY(escape(out));
      } else {
        out.push_back(c);
      }
    }
    // Escapes always produce valid UTF-8, so this check catches raw bytes; on failure the offset
    // points at the string's first byte.
    if (!is_utf8(std::string_view(out.data(), out.size()))) {
      pos_ = start;
      return error("string is not valid UTF-8");
    }
    ++pos_;  // the closing quote
    return {};
  }

  // -? (0 | [1-9][0-9]*) (.[0-9]+)? ([eE][+-]?[0-9]+)?
  Status number_at(Json& out) {
    const std::size_t start = pos_;
    take('-');
    // A leading zero takes no digits after it: in "01" the number ends at 0 and the 1 is left for
    // the caller to reject.
    if (take('0')) {
      // a leading zero stands alone
    } else if (more() && is_digit(text_[pos_]) && text_[pos_] != '0') {
      while (more() && is_digit(text_[pos_])) ++pos_;
    } else {
      // A lone "-" or a non-numeric character lands here.
      pos_ = start;
      return error("invalid value");
    }
    bool integer = true;
    if (take('.')) {
      integer = false;
      // "1." and "1e" fail: a fraction or exponent needs at least one digit.
      if (!digits()) return error("invalid number");
    }
    if (take('e') || take('E')) {
      integer = false;
      if (!take('+')) take('-');
      if (!digits()) return error("invalid number");
    }
    const std::string_view token = text_.substr(start, pos_ - start);
    // An integer token that from_chars cannot fit falls through to float_value.
    if (integer && integer_value(token, out)) return {};
    return float_value(token, out);
  }

  bool digits() {
    const std::size_t start = pos_;
    while (more() && is_digit(text_[pos_])) ++pos_;
    return pos_ > start;
  }

  // Non-negative integers are unsigned and negative ones signed, as the writer makes them; an
  // integer out of range falls back to a double.
  static bool integer_value(std::string_view token, Json& out) {
    const char* first = token.data();
    const char* last = token.data() + token.size();
    if (token.front() == '-') {
      std::int64_t value = 0;
      const auto [end, error] = std::from_chars(first, last, value);
      // from_chars reports out of range for values past the type, such as 18446744073709551616,
      // which then becomes a double.
      if (error != std::errc() || end != last) return false;
      out = Json(value);
    } else {
      std::uint64_t value = 0;
      const auto [end, error] = std::from_chars(first, last, value);
      if (error != std::errc() || end != last) return false;
      out = Json(value);
    }
    return true;
  }

  Status float_value(std::string_view token, Json& out) {
    std::array<char, 64> buffer{};
    // The buffer is zero-filled and the token is at most 63 chars, so strtod always finds a
    // terminator.
    if (token.size() >= buffer.size()) return error("number too long");
    token.copy(buffer.data(), token.size());
    out = Json(std::strtod(buffer.data(), nullptr));
    secure_zero(buffer.data(), buffer.size());
    return {};
  }
};

}  // namespace

// Each call parses with its own Reader, so no state carries over between calls.
Result<Json> read_secret_json(std::string_view text) { return Reader(text).document(); }

}  // namespace quillory::vault
