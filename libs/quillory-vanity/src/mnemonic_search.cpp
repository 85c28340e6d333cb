/*
 * Searches mnemonics on the CPU. MnemonicSearch walks entropy upward from a start value, turns
 * each value into a sentence, and stretches a batch of sentences together with PBKDF2-HMAC-SHA512
 * (salt "mnemonic", 2048 rounds) on one kernel. It then derives each seed's master-key address and
 * tests it against the masks. Call start, then call batch until it reports a match, exhaustion or
 * failure; the matching entropy and address stay available until the next start or clear, and the
 * destructor wipes them.
 */
#include "quillory/vanity/mnemonic_search.hpp"

#include <algorithm>
#include <vector>

#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/keys/bip39.hpp"
#include "quillory/keys/extended_key.hpp"
#include "quillory/secret.hpp"

namespace quillory::vanity {

namespace {

constexpr std::string_view kSalt = "mnemonic";
constexpr std::uint32_t kRounds = 2048;

// Views the text without copying it, so the span is valid only while the text is alive.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The address of a seed: master key, public key, address text. Empty when the key is refused.
std::string address_of_seed(std::span<const std::uint8_t> seed) {
  // The key and chain code are wiped before the point is checked, so the empty-string return
  // leaves no key behind.
  std::array<std::uint8_t, 32> private_key{};
  std::array<std::uint8_t, 32> chain_code{};
  keys::derive_master_key(seed, private_key, chain_code);
  auto point = keys::public_key_from_bytes(private_key);
  secure_zero(private_key.data(), private_key.size());
  secure_zero(chain_code.data(), chain_code.size());
  if (!point.ok()) return {};
  return chain::cheetah::address_text(*point);
}

}  // namespace

// Adds one in big-endian order, carrying from the last byte leftward. For example, {0x00, 0xFF}
// becomes {0x01, 0x00} and returns true. All 0xFF bytes wrap to zero and return false.
bool increment_entropy(Entropy& entropy) {
  for (std::size_t i = entropy.size(); i-- > 0;)
    if (++entropy[i] != 0) return true;
  return false;
}

// Gives the same address as the batch path, but through the library's seed derivation instead of
// the lane kernel; it is empty on any failure.
std::string reference_candidate_address(const Entropy& entropy) {
  auto mnemonic = keys::mnemonic_from_entropy(entropy);
  if (!mnemonic.ok()) return {};
  SecretBytes seed = keys::mnemonic_to_seed(*mnemonic);
  return address_of_seed(seed.view());
}

MnemonicSearch::MnemonicSearch(const PrefixMasks& masks, const Pbkdf2Kernel& kernel)
    : masks_(masks), kernel_(kernel) {}

MnemonicSearch::~MnemonicSearch() { clear(); }

void MnemonicSearch::start(const Entropy& start) {
  next_ = start;
  exhausted_ = false;
  secure_zero(match_.data(), match_.size());
  match_address_.clear();
}

// Generates up to min(limit, kernel_.lanes) candidates but stops testing at the first match or
// failure. `tested` can therefore be below the number generated, and next_ has already moved past
// the untested ones.
BatchResult MnemonicSearch::batch(std::size_t limit) {
  BatchResult result;
  if (exhausted_) {
    result.status = BatchStatus::exhausted;
    return result;
  }
  std::size_t count = std::min(limit, kernel_.lanes);
  std::vector<Entropy> entropies;
  std::vector<keys::Mnemonic> phrases;
  std::vector<std::span<const std::uint8_t>> passwords;
  entropies.reserve(count);
  phrases.reserve(count);
  passwords.reserve(count);
  // The value that sets exhausted_ has already been taken, so the last entropy value is still
  // tested in this batch.
  for (std::size_t i = 0; i < count && !exhausted_; ++i) {
    auto phrase = keys::mnemonic_from_entropy(next_);
    if (!phrase.ok()) {
      result.status = BatchStatus::failed;
      return result;
    }
    entropies.push_back(next_);
    phrases.push_back(std::move(*phrase));
    exhausted_ = !increment_entropy(next_);
  }
  // Spans are taken only after `phrases` stops growing, so they point at each sentence's final
  // storage.
  for (const auto& phrase : phrases) passwords.push_back(bytes_of(phrase.sentence.str()));
  std::vector<keys::Sha512Digest> seeds(passwords.size());
  // The 2048 rounds and the "mnemonic" salt give the same seeds as the standard BIP39 derivation
  // with an empty passphrase.
  pbkdf2_hmac_sha512_lanes(kernel_, passwords, bytes_of(kSalt), kRounds, seeds);
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    ++result.tested;
    std::string address = address_of_seed(seeds[i]);
    if (address.empty()) {
      result.status = BatchStatus::failed;
      break;
    }
    if (address_matches(masks_, address)) {
      match_ = entropies[i];
      match_address_ = std::move(address);
      result.status = BatchStatus::match;
      break;
    }
  }
  // The seeds and entropies of this batch are wiped; only the matching entropy survives, in
  // match_.
  secure_zero(seeds.data(), seeds.size() * sizeof(keys::Sha512Digest));
  secure_zero(entropies.data(), entropies.size() * sizeof(Entropy));
  return result;
}

void MnemonicSearch::clear() {
  secure_zero(next_.data(), next_.size());
  secure_zero(match_.data(), match_.size());
  match_address_.clear();
}

}  // namespace quillory::vanity
