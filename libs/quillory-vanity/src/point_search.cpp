#include "quillory/vanity/point_search.hpp"

#include <algorithm>

#include "quillory/base58.hpp"
#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/keys/extended_key.hpp"
#include "quillory/keys/wallet.hpp"
#include "quillory/secret.hpp"

namespace quillory::vanity {

namespace {

constexpr std::string_view kInvalidLane = "Invalid search lane.";

using chain::cheetah::Scalar;

// A seed as a starting key, kept in a scalar the caller wipes.
struct WipedScalar {
  Scalar value;
  ~WipedScalar() { secure_zero(value.w.data(), sizeof(value.w)); }
};

struct VerifiedKey {
  std::string pkh;
  chain::cheetah::Point public_key;
};

// The key import's own answer for 32 key bytes: their public key and its address, which must
// match the prefix.
Result<VerifiedKey> import_key(std::span<const std::uint8_t, 32> key, const PrefixMasks& masks) {
  auto point = keys::public_key_from_bytes(key);
  if (!point.ok()) return fail(std::string(kKeyVerificationFailedMessage));
  std::string pkh = chain::cheetah::address_text(*point);
  if (!address_matches(masks, pkh)) return fail(std::string(kKeyVerificationFailedMessage));
  return VerifiedKey{std::move(pkh), *point};
}

}  // namespace

Status PointSearch::reset(std::size_t lanes) {
  clear();
  if (lanes < 1 || lanes > kPointMaxLanes) return fail("Choose between 1 and 256 GPU lanes.");
  seeds_.assign(lanes, Seed{});
  seeded_.assign(lanes, false);
  return {};
}

Result<bool> PointSearch::set_seed(std::size_t lane, std::span<const std::uint8_t, 32> seed) {
  if (lane >= seeds_.size()) return fail(std::string(kInvalidLane));
  if (!valid_starting_key(seed)) return false;
  std::copy(seed.begin(), seed.end(), seeds_[lane].begin());
  seeded_[lane] = true;
  if (lane == 0) walking_ = false;
  return true;
}

Result<std::array<std::uint8_t, 32>> PointSearch::key_bytes(std::size_t lane,
                                                            std::uint32_t offset) const {
  if (lane >= seeds_.size() || !seeded_[lane]) return fail(std::string(kInvalidLane));
  if (offset >= kOffsetEnd) return fail(std::string(kOffsetExhaustedMessage));
  WipedScalar s{chain::cheetah::scalar_from_be(seeds_[lane])};
  WipedScalar k{chain::cheetah::add_mod_order(s.value, Scalar::from_u64(offset))};
  std::array<std::uint8_t, 32> out{};
  chain::cheetah::scalar_to_be(k.value, out);
  return out;
}

Result<PointReference> PointSearch::reference(std::size_t lane, std::uint32_t offset) const {
  if (lane >= seeds_.size() || !seeded_[lane]) return fail(std::string(kInvalidLane));
  return point_candidate(seeds_[lane], offset);
}

Result<VerifiedMatch> PointSearch::verify_raw(std::size_t lane, std::uint32_t offset) const {
  auto key = key_bytes(lane, offset);
  if (!key.ok()) return key.error();
  auto verified = import_key(*key, masks_);
  if (!verified.ok()) {
    secure_zero(key->data(), key->size());
    return verified.error();
  }
  VerifiedMatch out{verified->pkh, key_document({}, *key, verified->pkh, verified->public_key)};
  secure_zero(key->data(), key->size());
  return out;
}

Result<VerifiedMatch> PointSearch::verify_extended(
    std::size_t lane, std::uint32_t offset, std::span<const std::uint8_t, 32> chain_code) const {
  auto key = key_bytes(lane, offset);
  if (!key.ok()) return key.error();
  auto verified = import_key(*key, masks_);
  if (!verified.ok()) {
    secure_zero(key->data(), key->size());
    return verified.error();
  }
  keys::ExtendedKey extended;
  std::copy(chain_code.begin(), chain_code.end(), extended.chain_code.begin());
  extended.public_key = verified->public_key;
  extended.private_key = SecretBytes(std::span<const std::uint8_t>(*key));
  secure_zero(key->data(), key->size());
  auto zprv = extended.to_zprv_string();
  if (!zprv.ok()) return fail(std::string(kKeyVerificationFailedMessage));
  const SecretString zprv_text(std::move(*zprv));
  // The text a user would import must give back the same address and key.
  auto wallet = keys::Wallet::from_key(zprv_text.str());
  if (!wallet.ok() || wallet->public_key != verified->pkh ||
      SecretString(base58_encode(extended.private_key->view())).str() != wallet->private_key.str())
    return fail(std::string(kKeyVerificationFailedMessage));
  const std::array<DocumentMember, 2> head{{{"zprv", zprv_text.str()}, {"derivation_path", "m"}}};
  return VerifiedMatch{verified->pkh, key_document(head, extended.private_key->view(),
                                                   verified->pkh, verified->public_key)};
}

Status PointSearch::cpu_start(std::uint32_t first_offset) {
  if (seeds_.empty() || !seeded_[0]) return fail(std::string(kInvalidLane));
  WipedScalar s{chain::cheetah::scalar_from_be(seeds_[0])};
  WipedScalar k{chain::cheetah::add_mod_order(s.value, Scalar::from_u64(first_offset))};
  point_ = chain::cheetah::mul_generator(k.value);
  next_offset_ = first_offset;
  attempts_ = 0;
  match_offset_ = 0;
  walking_ = true;
  return {};
}

BatchResult PointSearch::cpu_batch(std::size_t limit) {
  BatchResult result;
  if (!walking_) {
    result.status = BatchStatus::failed;
    return result;
  }
  while (result.tested < limit) {
    if (next_offset_ >= kOffsetEnd) {
      result.status = BatchStatus::exhausted;
      break;
    }
    const std::string address = chain::to_b58(chain::cheetah::public_key_hash(point_));
    ++result.tested;
    const auto offset = next_offset_++;
    point_ = chain::cheetah::add(point_, chain::cheetah::generator());
    if (address_matches(masks_, address)) {
      match_offset_ = static_cast<std::uint32_t>(offset);
      result.status = BatchStatus::match;
      break;
    }
  }
  attempts_ += result.tested;
  return result;
}

void PointSearch::clear() {
  for (auto& seed : seeds_) secure_zero(seed.data(), seed.size());
  seeds_.clear();
  seeded_.clear();
  walking_ = false;
  point_ = chain::cheetah::Point::infinity();
  next_offset_ = 0;
  attempts_ = 0;
  match_offset_ = 0;
}

}  // namespace quillory::vanity
