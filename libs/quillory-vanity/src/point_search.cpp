/*
 * Searches for vanity keys by offset: each lane has a 32-byte starting key s, and the candidates
 * are s + offset. For GPU lanes, reference recomputes a candidate's point and digest words, and
 * verify_raw or verify_extended derives a reported (lane, offset) through the key import and
 * checks the prefix. verify_extended also round-trips the zprv text through the wallet import. On
 * the CPU, cpu_start and cpu_batch walk points from lane 0's seed with PointWalk. Call reset, then
 * set_seed for each lane, before any other call; clear and reset wipe the seeds.
 */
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
  // The destructor wipes the scalar on every return path, including the failure returns.
  ~WipedScalar() { secure_zero(value.w.data(), sizeof(value.w)); }
};

struct VerifiedKey {
  SecretBytes key;  // 32 bytes, big-endian
  std::string pkh;
  chain::cheetah::Point public_key;
};

// The key s + offset and the key import's own answer for it: its public key and address, which
// must match the prefix.
Result<VerifiedKey> verified_key(const Seed& seed, std::uint32_t offset, const PrefixMasks& masks) {
  // Offsets at or past kOffsetEnd are refused before any key is formed.
  if (offset >= kOffsetEnd) return fail(std::string(kOffsetExhaustedMessage));
  WipedScalar s{chain::cheetah::scalar_from_be(seed)};
  // set_seed accepted s only after valid_starting_key, so adding a 32-bit offset never wraps past
  // the order.
  WipedScalar k{chain::cheetah::add_mod_order(s.value, Scalar::from_u64(offset))};
  VerifiedKey out{SecretBytes(32), {}, {}};
  chain::cheetah::scalar_to_be(k.value, out.key.span().first<32>());
  auto point = keys::public_key_from_bytes(out.key.view());
  if (!point.ok()) return fail(std::string(kKeyVerificationFailedMessage));
  // The address derived by the key import is the value recorded as pkh.
  out.pkh = chain::cheetah::address_text(*point);
  out.public_key = *point;
  if (!address_matches(masks, out.pkh)) return fail(std::string(kKeyVerificationFailedMessage));
  return out;
}

}  // namespace

Status PointSearch::reset(std::size_t lanes) {
  // Wipes the previous seeds first, even when the lane count is then refused.
  clear();
  if (lanes < 1 || lanes > kPointMaxLanes) return fail("Choose between 1 and 256 GPU lanes.");
  seeds_.assign(lanes, Seed{});
  seeded_.assign(lanes, false);
  return {};
}

Result<bool> PointSearch::set_seed(std::size_t lane, std::span<const std::uint8_t, 32> seed) {
  if (lane >= seeds_.size()) return fail(std::string(kInvalidLane));
  // A refused seed returns false rather than an error, and the lane keeps its previous state.
  if (!valid_starting_key(seed)) return false;
  std::copy(seed.begin(), seed.end(), seeds_[lane].begin());
  seeded_[lane] = true;
  // The CPU walk was built from lane 0's previous seed, so reseeding lane 0 requires a new
  // cpu_start.
  if (lane == 0) walking_ = false;
  return true;
}

Status PointSearch::check_lane(std::size_t lane) const {
  if (lane >= seeds_.size() || !seeded_[lane]) return fail(std::string(kInvalidLane));
  return {};
}

Result<PointReference> PointSearch::reference(std::size_t lane, std::uint32_t offset) const {
  if (auto status = check_lane(lane); !status.ok()) return status.error();
  return point_candidate(seeds_[lane], offset);
}

Result<VerifiedMatch> PointSearch::verify_raw(std::size_t lane, std::uint32_t offset) const {
  if (auto status = check_lane(lane); !status.ok()) return status.error();
  auto verified = verified_key(seeds_[lane], offset, masks_);
  if (!verified.ok()) return verified.error();
  return VerifiedMatch{verified->pkh,
                       key_document({}, verified->key.view(), verified->pkh, verified->public_key)};
}

Result<VerifiedMatch> PointSearch::verify_extended(
    std::size_t lane, std::uint32_t offset, std::span<const std::uint8_t, 32> chain_code) const {
  if (auto status = check_lane(lane); !status.ok()) return status.error();
  auto verified = verified_key(seeds_[lane], offset, masks_);
  if (!verified.ok()) return verified.error();
  keys::ExtendedKey extended;
  std::copy(chain_code.begin(), chain_code.end(), extended.chain_code.begin());
  extended.public_key = verified->public_key;
  // The extended key gets its own copy of the key bytes.
  extended.private_key = verified->key.clone();
  auto zprv = extended.to_zprv_string();
  if (!zprv.ok()) return fail(std::string(kKeyVerificationFailedMessage));
  const SecretString zprv_text(std::move(*zprv));
  // The text a user would import must give back the same address and key.
  auto wallet = keys::Wallet::from_key(zprv_text.str());
  // The zprv text the user would import must give back the same address and the same base58
  // private key.
  if (!wallet.ok() || wallet->public_key != verified->pkh ||
      SecretString(base58_encode(verified->key.view())).str() != wallet->private_key.str())
    return fail(std::string(kKeyVerificationFailedMessage));
  const std::array<DocumentMember, 2> head{{{"zprv", zprv_text.str()}, {"derivation_path", "m"}}};
  return VerifiedMatch{
      verified->pkh, key_document(head, verified->key.view(), verified->pkh, verified->public_key)};
}

Status PointSearch::cpu_start(std::uint32_t first_offset) {
  if (seeds_.empty() || !seeded_[0]) return fail(std::string(kInvalidLane));
  WipedScalar s{chain::cheetah::scalar_from_be(seeds_[0])};
  WipedScalar k{chain::cheetah::add_mod_order(s.value, Scalar::from_u64(first_offset))};
  // Walks kOffsetEnd − first_offset points, starting at (s + first_offset)·G; for example,
  // first_offset = 10 makes the first point offset 10.
  walk_.start(chain::cheetah::mul_generator(k.value), kOffsetEnd - first_offset);
  next_offset_ = first_offset;
  attempts_ = 0;
  match_offset_ = 0;
  walking_ = true;
  return {};
}

BatchResult PointSearch::cpu_batch(std::size_t limit) {
  BatchResult result;
  // Fails unless cpu_start has run since lane 0 was last seeded or the search was cleared.
  if (!walking_) {
    result.status = BatchStatus::failed;
    return result;
  }
  while (result.tested < limit) {
    if (next_offset_ >= kOffsetEnd) {
      result.status = BatchStatus::exhausted;
      break;
    }
    // Each point taken from the walk matches exactly one offset, which keeps walk_ and
    // next_offset_ in step.
    const std::string address = chain::to_b58(chain::cheetah::public_key_hash(walk_.next()));
    ++result.tested;
    const auto offset = next_offset_++;
    if (address_matches(masks_, address)) {
      // The caller verifies lane 0 at this offset to obtain the key.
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
  walk_.clear();
  next_offset_ = 0;
  attempts_ = 0;
  match_offset_ = 0;
}

}  // namespace quillory::vanity
