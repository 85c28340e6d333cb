/*
 * Prepares batches for a GPU search and rebuilds the GPU's answers on the CPU so they can be
 * checked. MnemonicGpuFeed walks entropy upward from a start value and turns each value into a
 * mnemonic sentence. It writes that sentence's HMAC key block into the caller's buffer, one block
 * per lane, and keeps each lane's entropy so that reference and verify can recompute the lane's
 * address and digest words. point_candidate does the same job for the key-offset search, giving
 * the point and digest words of s + offset. Call start first, then prepare once per batch, then
 * reference or verify on lanes of the latest batch; clear wipes all entropy.
 */
#include "quillory/vanity/gpu_feed.hpp"

#include <algorithm>
#include <cstring>

#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/keys/bip39.hpp"
#include "quillory/keys/extended_key.hpp"
#include "quillory/keys/extended_key_text.hpp"
#include "quillory/keys/sha2.hpp"
#include "quillory/secret.hpp"

namespace quillory::vanity {

namespace {

constexpr std::string_view kInvalidLane = "Invalid mnemonic GPU lane.";

// Splits each of the five 64-bit limbs into its low word and then its high word, so limb i fills
// words 2i and 2i+1; for example, limb 0x0000000100000002 becomes words 2, 1.
GpuDigestWords digest_words(const chain::Digest& digest) {
  GpuDigestWords words{};
  for (std::size_t i = 0; i < 5; ++i) {
    words[2 * i] = static_cast<std::uint32_t>(digest.limbs[i]);
    words[2 * i + 1] = static_cast<std::uint32_t>(digest.limbs[i] >> 32);
  }
  return words;
}

}  // namespace

// Applies the HMAC key rule: a phrase of at most kGpuKeyBlockBytes bytes is copied as it is, and a
// longer phrase is replaced by its SHA-512 digest.
void hmac_key_block(std::string_view phrase, std::span<std::uint8_t, kGpuKeyBlockBytes> out) {
  // Zeroing first leaves every byte past the phrase or the digest as zero padding, because the
  // caller's buffer may still hold an earlier lane's key.
  std::fill(out.begin(), out.end(), 0);
  const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(phrase.data()),
                                            phrase.size()};
  if (bytes.size() <= kGpuKeyBlockBytes) {
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return;
  }
  keys::Sha512Digest hashed = keys::sha512(bytes);
  std::copy(hashed.begin(), hashed.end(), out.begin());
  // The digest is a key in its own right, so the local copy is wiped once it is in `out`.
  secure_zero(hashed.data(), hashed.size());
}

// Follows the library's own derivation path: mnemonic, seed, master key, public key, hash. It is
// null when the mnemonic or the public key is refused.
std::optional<GpuReference> reference_candidate(const Entropy& entropy) {
  auto mnemonic = keys::mnemonic_from_entropy(entropy);
  if (!mnemonic.ok()) return std::nullopt;
  SecretBytes seed = keys::mnemonic_to_seed(*mnemonic);
  std::array<std::uint8_t, 32> private_key{};
  std::array<std::uint8_t, 32> chain_code{};
  keys::derive_master_key(seed.view(), private_key, chain_code);
  auto point = keys::public_key_from_bytes(private_key);
  // The key and chain code are wiped before the point is checked, so the failure return leaves no
  // key behind either.
  secure_zero(private_key.data(), private_key.size());
  secure_zero(chain_code.data(), chain_code.size());
  if (!point.ok()) return std::nullopt;
  const chain::Digest digest = chain::cheetah::public_key_hash(*point);
  return GpuReference{chain::to_b58(digest), digest_words(digest)};
}

// Accepts s only when s is nonzero, below the group order, and adding 0xFFFFFFFF modulo the order
// does not wrap below s. Every 32-bit offset then gives s + offset without reduction. For example,
// s = order − 10 gives last = 0xFFFFFFF5, which is less than s, so s is refused.
bool valid_starting_key(std::span<const std::uint8_t, 32> seed) {
  using chain::cheetah::Scalar;
  const Scalar s = chain::cheetah::scalar_from_be(seed);
  const Scalar last = chain::cheetah::add_mod_order(s, Scalar::from_u64(0xFFFFFFFFULL));
  return !s.is_zero() && chain::cheetah::below_order(s) && !chain::cheetah::scalar_less(last, s);
}

Result<PointReference> point_candidate(std::span<const std::uint8_t, 32> seed,
                                       std::uint32_t offset) {
  using chain::cheetah::Scalar;
  if (!valid_starting_key(seed)) return fail("Invalid starting key.");
  const Scalar s = chain::cheetah::scalar_from_be(seed);
  const Scalar k = chain::cheetah::add_mod_order(s, Scalar::from_u64(offset));
  const chain::cheetah::Point p = chain::cheetah::mul_generator(k);
  PointReference out;
  // x limbs fill words 0..11 and y limbs fill words 12..23, each limb as its low word then its
  // high word.
  for (std::size_t i = 0; i < 6; ++i) {
    out.point[2 * i] = static_cast<std::uint32_t>(p.x.c[i]);
    out.point[2 * i + 1] = static_cast<std::uint32_t>(p.x.c[i] >> 32);
    out.point[12 + 2 * i] = static_cast<std::uint32_t>(p.y.c[i]);
    out.point[12 + 2 * i + 1] = static_cast<std::uint32_t>(p.y.c[i] >> 32);
  }
  out.digest = digest_words(chain::cheetah::public_key_hash(p));
  return out;
}

void MnemonicGpuFeed::start(const Entropy& start) {
  clear();
  next_ = start;
  exhausted_ = false;
}

// Fails unless 1 ≤ count ≤ kGpuMaxLanes and `out` holds exactly count blocks. Returns the number
// of lanes filled, which is below count when the entropy runs out mid-batch; blocks past that
// number stay zero.
Result<std::size_t> MnemonicGpuFeed::prepare(std::size_t count, std::span<std::uint8_t> out) {
  if (count < 1 || count > kGpuMaxLanes || out.size() != count * kGpuKeyBlockBytes)
    return fail("Invalid mnemonic batch size.");
  // Lane indices refer only to the newest batch, so the previous batch's entropies are wiped.
  for (auto& lane : lanes_) secure_zero(lane.data(), lane.size());
  lanes_.clear();
  std::fill(out.begin(), out.end(), 0);
  while (lanes_.size() < count && !exhausted_) {
    auto phrase = keys::mnemonic_from_entropy(next_);
    if (!phrase.ok()) return fail(std::string(kEntropyExhaustedMessage));
    hmac_key_block(phrase->sentence.str(),
                   out.subspan(lanes_.size() * kGpuKeyBlockBytes).first<kGpuKeyBlockBytes>());
    lanes_.push_back(next_);
    // Returns false after the entropy wraps from all 0xFF, which ends the batch and every later
    // one.
    exhausted_ = !increment_entropy(next_);
  }
  return lanes_.size();
}

Result<GpuReference> MnemonicGpuFeed::reference(std::size_t lane) const {
  if (lane >= lanes_.size()) return fail(std::string(kInvalidLane));
  auto reference = reference_candidate(lanes_[lane]);
  if (!reference) return fail(std::string(kVerificationFailedMessage));
  return *reference;
}

Result<GpuVerifiedMatch> MnemonicGpuFeed::verify(std::size_t lane) const {
  auto reference = this->reference(lane);
  if (!reference.ok()) return reference.error();
  // Passes the CPU-rebuilt address as the found address, so the wallet import must give that same
  // address, and it must match masks_.
  auto verified = verify_mnemonic_match(lanes_[lane], masks_, reference->address);
  if (!verified.ok()) return verified.error();
  return GpuVerifiedMatch{std::move(*verified), reference->digest};
}

void MnemonicGpuFeed::clear() {
  secure_zero(next_.data(), next_.size());
  for (auto& lane : lanes_) secure_zero(lane.data(), lane.size());
  lanes_.clear();
  exhausted_ = false;
}

}  // namespace quillory::vanity
