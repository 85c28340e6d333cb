#include "quillory/base64.hpp"

#include <sodium.h>

namespace quillory {
namespace {

constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;

// Trailing "=" signs that count as padding (at most two); others are caught as misplaced.
std::size_t padding_count(std::string_view text) {
  if (text.size() < 2 || text.back() != '=') return 0;
  return text[text.size() - 2] == '=' ? 2 : 1;
}

bool in_alphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Why libsodium refused a text of valid length: only run on failure, to name the cause.
Base64Fault diagnose(std::string_view text) {
  const std::size_t symbols = text.size() - padding_count(text);
  for (std::size_t i = 0; i < symbols; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (text[i] == '=') return {Base64Fault::Kind::kPadding, i, c};
    if (!in_alphabet(text[i])) return {Base64Fault::Kind::kSymbol, i, c};
  }
  const std::size_t last = symbols - 1;
  return {Base64Fault::Kind::kLastSymbol, last, static_cast<unsigned char>(text[last])};
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  // libsodium's pointers must not be null, and an empty span's may be.
  if (bytes.empty()) return {};
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), kVariant);
  out.pop_back();  // the terminating NUL
  return out;
}

std::string base64_reason(std::string_view, const Base64Fault& fault) {
  const auto at = [&](const char* what) {
    return std::string(what) + " " + std::to_string(fault.symbol) + ", offset " +
           std::to_string(fault.offset);
  };
  switch (fault.kind) {
    case Base64Fault::Kind::kLength:
      return "invalid length";
    case Base64Fault::Kind::kPadding:
      return "invalid padding";
    case Base64Fault::Kind::kSymbol:
      return at("invalid symbol");
    case Base64Fault::Kind::kLastSymbol:
      return at("invalid last symbol");
  }
  return "invalid base64";
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text, Base64Wording wording) {
  if (text.size() % 4 != 0) return fail(wording(text, {Base64Fault::Kind::kLength}));
  if (text.empty()) return std::vector<std::uint8_t>{};
  std::vector<std::uint8_t> out(text.size() / 4 * 3 - padding_count(text));
  std::size_t written = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &written,
                        nullptr, kVariant) != 0 ||
      written != out.size()) {
    return fail(wording(text, diagnose(text)));
  }
  return out;
}

}  // namespace quillory
