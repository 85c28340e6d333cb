/*
 * Converts between entropy bytes and English word phrases (11 bits per word plus a SHA-256
 * checksum) and stretches a phrase into a 64-byte seed. mnemonic_from_entropy appends the checksum
 * byte to the entropy and reads the bit stream 11 bits at a time. parse_mnemonic splits the text
 * on white space, looks each word up by binary search, rebuilds the bit stream and compares the
 * checksum bits. Both build their sentence through join, so a parsed phrase comes back with single
 * spaces between words. Buffers holding word indexes are wiped before they are released.
 */
#include "quillory/keys/bip39.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "quillory/keys/sha2.hpp"

namespace quillory::keys {

namespace {

// Word indexes of the list, or the position of the first unknown word.
struct WordIndexes {
  std::vector<std::uint16_t> indexes;
  std::size_t unknown_at = SIZE_MAX;
  // Zeroes the whole capacity rather than just the size, so no word index is left in the buffer
  // when it is freed.
  ~WordIndexes() { secure_zero(indexes.data(), indexes.capacity() * sizeof(std::uint16_t)); }
};

// The C locale white space set: space, plus tab through carriage return (codes 9 to 13).
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    // Runs of white space never produce empty words, so leading, trailing and repeated spaces are
    // ignored.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

void lookup(const std::vector<std::string_view>& words, WordIndexes& out) {
  const auto& list = bip39_english();
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Binary search relies on bip39_english() being sorted; a word counts as found only on an
    // exact match.
    auto it = std::lower_bound(list.begin(), list.end(), words[i]);
    if (it == list.end() || *it != words[i]) {
      // Stops at the first unknown word; the reported position is zero-based.
      out.unknown_at = i;
      return;
    }
    out.indexes.push_back(static_cast<std::uint16_t>(it - list.begin()));
  }
}

std::uint8_t checksum_byte(std::span<const std::uint8_t> entropy) { return sha256(entropy)[0]; }

Mnemonic join(const std::vector<std::uint16_t>& indexes) {
  Mnemonic mnemonic;
  std::string& sentence = mnemonic.sentence.mutable_str();
  // Room for about one word and one separator per index, so appending rarely reallocates the
  // secret string.
  sentence.reserve(indexes.size() * 9);
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    if (i > 0) sentence.push_back(' ');
    sentence.append(bip39_english()[indexes[i]]);
  }
  mnemonic.word_count = indexes.size();
  return mnemonic;
}

}  // namespace

Result<Mnemonic> mnemonic_from_entropy(std::span<const std::uint8_t> entropy) {
  std::size_t bits = entropy.size() * 8;
  // Only 16, 20, 24, 28 or 32 bytes pass.
  if (bits < 128 || bits > 256 || bits % 32 != 0) {
    return fail("entropy was not between 128-256 bits or not a multiple of 32 bits: " +
                std::to_string(bits) + " bits");
  }
  // Entropy bits then checksum bits, read 11 at a time.
  SecretBytes stream(entropy);
  // One hash byte is enough, because the checksum is bits / 32 bits long, which is at most 8.
  std::uint8_t check = checksum_byte(entropy);
  stream.append(std::span<const std::uint8_t>(&check, 1));
  // For example, 32 bytes give 256 + 8 = 264 bits and 24 words; 16 bytes give 128 + 4 = 132 bits
  // and 12 words.
  std::size_t word_count = (bits + bits / 32) / 11;
  std::vector<std::uint16_t> indexes(word_count);
  for (std::size_t w = 0; w < word_count; ++w) {
    std::uint32_t value = 0;
    for (std::size_t b = 0; b < 11; ++b) {
      std::size_t bit = w * 11 + b;
      // Bits are read most significant first; e.g. stream bit 11 is byte 1 shifted right by 4.
      value = (value << 1) | ((stream[bit / 8] >> (7 - bit % 8)) & 1u);
    }
    indexes[w] = static_cast<std::uint16_t>(value);
  }
  Mnemonic mnemonic = join(indexes);
  secure_zero(indexes.data(), indexes.size() * sizeof(std::uint16_t));
  secure_zero(&check, 1);
  return mnemonic;
}

Result<Mnemonic> parse_mnemonic(std::string_view text) {
  std::vector<std::string_view> words = split_words(text);
  std::size_t count = words.size();
  // Only 12, 15, 18, 21 or 24 words pass.
  if (count < 12 || count > 24 || count % 3 != 0) {
    return fail("mnemonic has an invalid word count: " + std::to_string(count) +
                ". Word count must be 12, 15, 18, 21, or 24");
  }
  WordIndexes found;
  lookup(words, found);
  if (found.unknown_at != SIZE_MAX) {
    return fail("mnemonic contains an unknown word (word " + std::to_string(found.unknown_at) +
                ")");
  }
  std::size_t total_bits = count * 11;
  // For example, 24 words give 264 bits, of which 256 are entropy and 8 are checksum; 12 words
  // give 132, 128 and 4.
  std::size_t entropy_bits = total_bits * 32 / 33;
  SecretBytes stream((total_bits + 7) / 8);
  for (std::size_t w = 0; w < count; ++w) {
    for (std::size_t b = 0; b < 11; ++b) {
      std::size_t bit = w * 11 + b;
      if ((found.indexes[w] >> (10 - b)) & 1u) {
        // Sets bits most significant first, the same order mnemonic_from_entropy reads them in, so
        // the two are inverses.
        stream[bit / 8] = static_cast<std::uint8_t>(stream[bit / 8] | (0x80u >> (bit % 8)));
      }
    }
  }
  std::span<const std::uint8_t> entropy(stream.data(), entropy_bits / 8);
  std::size_t check_bits = total_bits - entropy_bits;
  // Compares only the top check_bits of the hash's first byte with the top bits of the byte after
  // the entropy; the rest of that byte is zero.
  auto expected = static_cast<std::uint8_t>(checksum_byte(entropy) >> (8 - check_bits));
  auto actual = static_cast<std::uint8_t>(stream[entropy_bits / 8] >> (8 - check_bits));
  if (expected != actual) return fail("the mnemonic has an invalid checksum");
  // The sentence is rebuilt from indexes, so the result is normalised rather than a copy of the
  // input text.
  return join(found.indexes);
}

SecretBytes mnemonic_to_seed(const Mnemonic& mnemonic, std::string_view passphrase) {
  // The salt is "mnemonic" followed by the passphrase bytes as given; no normalisation is applied
  // here.
  SecretString salt(std::string("mnemonic").append(passphrase));
  const std::string& sentence = mnemonic.sentence.str();
  SecretBytes seed(64);
  pbkdf2_hmac_sha512({reinterpret_cast<const std::uint8_t*>(sentence.data()), sentence.size()},
                     {reinterpret_cast<const std::uint8_t*>(salt.str().data()), salt.str().size()},
                     2048, seed.span());
  return seed;
}

}  // namespace quillory::keys
