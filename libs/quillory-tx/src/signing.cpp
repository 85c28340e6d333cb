/*
 * Adds one private key's signature to the version-1 spends that still need it, and removes all
 * signatures from a set of spends. sign_spends derives the key's hash, uses the helpers to find
 * that hash's threshold and any existing signature, then signs the spend's signature hash over its
 * seeds and fee. The extended signature list is rebuilt as a new map in the arena.
 */
#include "signing.hpp"

#include <algorithm>
#include <variant>

#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/chain_signatures.hpp"
#include "quillory/chain/cheetah/schnorr.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/hashing.hpp"

namespace quillory::tx::detail {

namespace {

// The threshold of the %pkh primitive listing `pkh`, or none.
std::optional<uint64_t> threshold_for(const chain::SpendCondition& condition,
                                      const chain::Digest& pkh) {
  // The first pkh primitive listing the hash supplies the threshold; later ones are not consulted.
  for (const auto& p : condition) {
    if (p.kind != chain::PrimitiveKind::kPkh) continue;
    const auto& hashes = p.hashes.items;
    if (std::find(hashes.begin(), hashes.end(), pkh) != hashes.end()) return p.m;
  }
  return std::nullopt;
}

bool signed_by(const chain::SpendV1& spend, const chain::Digest& pkh) {
  const auto& entries = spend.witness.signatures.items;
  return std::any_of(entries.begin(), entries.end(),
                     [&](const chain::PkhSignatureEntry& e) { return e.pkh == pkh; });
}

}  // namespace

Result<uint64_t> sign_spends(chain::Arena& arena, chain::Spends& spends,
                             const chain::cheetah::Scalar& key,
                             const std::function<bool(const chain::Name&)>& wanted) {
  auto point = chain::cheetah::public_key_from_private(key);
  if (!point) return point.error();
  const chain::Digest pkh = chain::cheetah::public_key_hash(*point);
  uint64_t count = 0;
  for (auto& entry : spends.items) {
    auto* spend = std::get_if<chain::SpendV1>(&entry.spend);
    if (!spend || !wanted(entry.name)) continue;
    const auto m = threshold_for(spend->witness.proof.condition, pkh);
    // Skips a spend when the key is not listed, has already signed, or the threshold is already
    // met. For example, with m 2 and two signatures present, nothing is added.
    if (!m || signed_by(*spend, pkh) || spend->witness.signatures.size() >= *m) continue;
    auto signature =
        chain::cheetah::sign_pkh_entry(key, chain::signature_hash(arena, spend->seeds, spend->fee));
    if (!signature) return signature.error();
    // The copied list plus the new signature is rebuilt into a map. A failure returns at once, and
    // spends signed earlier in the loop keep their new signatures.
    auto entries = spend->witness.signatures.items;
    entries.push_back(*signature);
    auto map = chain::make_pkh_signatures(arena, std::move(entries));
    if (!map) return map.error();
    spend->witness.signatures = std::move(*map);
    ++count;
  }
  return count;
}

// Works on a copy, clearing both version-1 witness signatures and version-0 signatures.
chain::Spends strip_signatures(const chain::Spends& spends) {
  chain::Spends out = spends;
  for (auto& entry : out.items) {
    if (auto* v1 = std::get_if<chain::SpendV1>(&entry.spend)) v1->witness.signatures = {};
    if (auto* v0 = std::get_if<chain::SpendV0>(&entry.spend)) v0->signatures = {};
  }
  return out;
}

}  // namespace quillory::tx::detail
