/*
 * Turns a wanted address prefix into per-position masks of allowed base58 digits, tests addresses
 * against them, and estimates how many random addresses a search needs. compile_prefix builds the
 * masks from prefix_char_accepts, and address_matches checks an address's first digits against
 * them. expected_vanity_attempts divides p^5, the count of all address values, by the count of
 * numerals that fit the masks, summed over each digit length from the prefix length up to
 * kMaxPrefix.
 */
#include "quillory/vanity/prefix.hpp"

#include <cmath>
#include <string>

#include "quillory/chain/digest.hpp"
#include "quillory/chain/goldilocks.hpp"
#include "quillory/text.hpp"

namespace quillory::vanity {

namespace {

// Case-insensitive matching treats look-alike digits as letters, so '0' and 'O' both become 'o';
// other upper-case letters become lower case.
char fold(char c) {
  switch (c) {
    case '4':
      return 'a';
    case '8':
      return 'b';
    case '3':
      return 'e';
    case '0':
      return 'o';
    case '5':
      return 's';
    case '7':
      return 't';
    case '2':
      return 'z';
    default:
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
}

bool is_i_or_l(char c) { return c == 'i' || c == 'l'; }

// Gives the position in the base58 alphabet, or -1 for a character outside it.
int digit_of(char c) {
  auto at = kBase58Alphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// The largest address value, p^5 - 1, as its 55 digits.
const std::string& largest_address() {
  static const std::string text = [] {
    chain::Digest top;
    for (auto& limb : top.limbs) limb = chain::gl::kP - 1;
    return chain::to_b58(top);
  }();
  return text;
}

// Numerals of `length` digits (no leading zero unless a single digit) whose first digits are
// allowed by the masks and, when `bound` is given, that do not exceed it.
double count_numerals(const PrefixMasks& masks, std::size_t length, const std::string* bound) {
  // This is a digit-by-digit count against the bound: `less` counts prefixes already below it, and
  // `equal` (0 or 1) says whether the prefix can still equal it. Without a bound, `equal` becomes
  // the product of allowed digits.
  double less = 0;
  double equal = 1;
  for (std::size_t i = 0; i < length; ++i) {
    double allowed = 0;
    double allowed_below = 0;
    bool bound_allowed = false;
    int bound_digit = bound ? digit_of((*bound)[i]) : 58;
    for (int d = 0; d < 58; ++d) {
      // Positions past the prefix allow every digit, and a leading zero is refused unless the
      // numeral has one digit.
      bool ok = (i >= masks.length || masks.allows(i, d)) && !(i == 0 && d == 0 && length > 1);
      if (!ok) continue;
      allowed += 1;
      if (d < bound_digit) allowed_below += 1;
      if (d == bound_digit) bound_allowed = true;
    }
    if (!bound) {
      equal *= allowed;
      continue;
    }
    // For example, with less=4 and equal=1, and 3 allowed digits of which 2 lie below the bound's
    // digit, less becomes 4*3+1*2=14.
    less = less * allowed + equal * allowed_below;
    if (!bound_allowed) equal = 0;
  }
  return less + equal;
}

}  // namespace

bool prefix_char_accepts(char wanted, char candidate, bool insensitive) {
  if (!insensitive) return wanted == candidate;
  char a = fold(wanted);
  char b = fold(candidate);
  return a == b || (a == '1' && is_i_or_l(b)) || (is_i_or_l(a) && b == '1');
}

Result<PrefixMasks> compile_prefix(std::string_view prefix, bool insensitive) {
  if (prefix.empty() || prefix.size() > kMaxPrefix) return fail(std::string(kPrefixLengthMessage));
  PrefixMasks masks;
  masks.length = prefix.size();
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    bool any = false;
    for (int d = 0; d < 58; ++d) {
      if (!prefix_char_accepts(prefix[i], kBase58Alphabet[d], insensitive)) continue;
      // Each position has two 32-bit words, and digit d sets bit d%32 of word 2i+d/32, so all 58
      // digits fit.
      masks.words[2 * i + d / 32] |= 1u << (d % 32);
      any = true;
    }
    if (!any) return fail(std::string(kPrefixImpossibleMessage));
  }
  return masks;
}

bool address_matches(const PrefixMasks& masks, std::string_view address) {
  if (address.size() < masks.length) return false;
  for (std::size_t i = 0; i < masks.length; ++i) {
    int digit = digit_of(address[i]);
    if (digit < 0 || !masks.allows(i, digit)) return false;
  }
  return true;
}

std::optional<double> expected_vanity_attempts(std::string_view prefix, bool insensitive) {
  auto masks = compile_prefix(trim_space(prefix), insensitive);
  if (!masks.ok()) return std::nullopt;
  double matching = 0;
  for (std::size_t length = masks->length; length <= kMaxPrefix; ++length)
    matching += count_numerals(*masks, length, length == kMaxPrefix ? &largest_address() : nullptr);
  if (matching == 0) return std::nullopt;
  return std::pow(static_cast<double>(chain::gl::kP), 5) / matching;
}

}  // namespace quillory::vanity
