/*
 * Converts a version-1 raw transaction into the nockchain v2 protobuf request. raw_tx_to_proto
 * walks the spend entries in order and fills each nested message through set_witness, set_seed,
 * set_proof and set_primitive. set_hash and set_belts copy digest, point and signature limbs into
 * numbered belt fields. Nouns held in the transaction, such as preimages and note-data values, are
 * jammed through the arena into byte strings.
 */
#include "quillory/nockchain_api/raw_tx_proto.hpp"

#include <variant>

#include "quillory/chain/jam.hpp"

namespace quillory::nockchain_api {

namespace pb1 = nockchain::common::v1;
namespace pb2 = nockchain::common::v2;

namespace {

// Always copies six limbs, and adds the seventh and eighth only when the array has eight, decided
// at compile time; the array must hold at least six.
template <class Belts, std::size_t N>
void set_belts(Belts& out, const std::array<uint64_t, N>& limbs) {
  out.mutable_belt_1()->set_value(limbs[0]);
  out.mutable_belt_2()->set_value(limbs[1]);
  out.mutable_belt_3()->set_value(limbs[2]);
  out.mutable_belt_4()->set_value(limbs[3]);
  out.mutable_belt_5()->set_value(limbs[4]);
  out.mutable_belt_6()->set_value(limbs[5]);
  if constexpr (N == 8) {
    out.mutable_belt_7()->set_value(limbs[6]);
    out.mutable_belt_8()->set_value(limbs[7]);
  }
}

std::string jam_text(const chain::Arena& arena, chain::Noun noun) {
  const auto bytes = chain::jam(arena, noun);
  // The jammed bytes are copied into a std::string so they can fill protobuf bytes fields.
  return {bytes.begin(), bytes.end()};
}

// A note-data key is a text atom: its bytes, least significant first.
std::string key_text(uint64_t key) {
  std::string out;
  // Emits bytes from the least significant end; for example, 0x6261 gives "ab" and 0 gives an
  // empty string.
  for (; key != 0; key >>= 8) out += static_cast<char>(key & 0xff);
  return out;
}

void set_range(auto& out, const chain::TimelockRange& range) {
  // An unset bound leaves its field absent instead of writing zero.
  if (range.min) out.mutable_min()->set_value(*range.min);
  if (range.max) out.mutable_max()->set_value(*range.max);
}

void set_primitive(pb2::LockPrimitive& out, const chain::LockPrimitive& p) {
  switch (p.kind) {
    case chain::PrimitiveKind::kPkh:
      out.mutable_pkh()->set_m(p.m);
      for (const auto& h : p.hashes.items) set_hash(*out.mutable_pkh()->add_hashes(), h);
      break;
    case chain::PrimitiveKind::kTim:
      set_range(*out.mutable_tim()->mutable_rel(), p.relative);
      set_range(*out.mutable_tim()->mutable_abs(), p.absolute);
      break;
    case chain::PrimitiveKind::kHax:
      for (const auto& h : p.hashes.items) set_hash(*out.mutable_hax()->add_hashes(), h);
      break;
    case chain::PrimitiveKind::kBrn:
      // Calling mutable_burn with no fields still sets the burn case of the primitive.
      out.mutable_burn();
      break;
  }
}

void set_proof(pb2::LockMerkleProof& out, const chain::LockMerkleProof& proof) {
  for (const auto& p : proof.condition)
    set_primitive(*out.mutable_spend_condition()->add_primitives(), p);
  out.set_axis(proof.axis);
  set_hash(*out.mutable_proof()->mutable_root(), proof.root);
  for (const auto& h : proof.path) set_hash(*out.mutable_proof()->add_path(), h);
  // lmp_version is set only for full proofs and left unset otherwise.
  if (proof.full) out.set_lmp_version(chain::kTagFull);
}

void set_witness(pb2::Witness& out, const chain::Arena& arena, const chain::Witness& w) {
  set_proof(*out.mutable_lock_merkle_proof(), w.proof);
  auto& signatures = *out.mutable_pkh_signature();
  for (const auto& e : w.signatures.items) {
    auto& entry = *signatures.add_entries();
    set_hash(*entry.mutable_hash(), e.pkh);
    auto& point = *entry.mutable_pubkey()->mutable_value();
    set_belts(*point.mutable_x(), e.pubkey.x);
    set_belts(*point.mutable_y(), e.pubkey.y);
    point.set_inf(e.pubkey.inf == 0);
    set_belts(*entry.mutable_signature()->mutable_chal(), e.signature.chal);
    set_belts(*entry.mutable_signature()->mutable_sig(), e.signature.sig);
  }
  for (const auto& h : w.preimages.items) {
    auto& preimage = *out.add_hax();
    set_hash(*preimage.mutable_hash(), h.hash);
    preimage.set_value(jam_text(arena, h.preimage));
  }
}

void set_seed(pb2::Seed& out, const chain::Arena& arena, const chain::Seed& seed) {
  // The output source message is written only when the seed has one.
  if (seed.output_source) {
    set_hash(*out.mutable_output_source()->mutable_hash(), seed.output_source->hash);
    out.mutable_output_source()->set_coinbase(seed.output_source->is_coinbase);
  }
  set_hash(*out.mutable_lock_root(), seed.lock_root);
  auto& data = *out.mutable_note_data();
  for (const auto& e : seed.note_data.items) {
    auto& entry = *data.add_entries();
    entry.set_key(key_text(e.key));
    entry.set_blob(jam_text(arena, e.value));
  }
  out.mutable_gift()->set_value(seed.gift);
  set_hash(*out.mutable_parent_hash(), seed.parent_hash);
}

}  // namespace

void set_hash(pb1::Hash& out, const chain::Digest& digest) {
  // A digest has five limbs, which fill belt_1 to belt_5.
  out.mutable_belt_1()->set_value(digest.limbs[0]);
  out.mutable_belt_2()->set_value(digest.limbs[1]);
  out.mutable_belt_3()->set_value(digest.limbs[2]);
  out.mutable_belt_4()->set_value(digest.limbs[3]);
  out.mutable_belt_5()->set_value(digest.limbs[4]);
}

Result<pb2::RawTransaction> raw_tx_to_proto(const chain::Arena& arena,
                                            const chain::RawTransactionV1& tx) {
  pb2::RawTransaction out;
  out.mutable_version()->set_value(1);
  set_hash(*out.mutable_id(), tx.id);
  for (const auto& entry : tx.spends.items) {
    const auto* v1 = std::get_if<chain::SpendV1>(&entry.spend);
    // The first non-version-1 entry fails the whole conversion, and the partly built message is
    // dropped.
    if (!v1) return fail("version-0 spends cannot be sent");
    auto& out_entry = *out.add_spends();
    set_hash(*out_entry.mutable_name()->mutable_first(), entry.name.first);
    set_hash(*out_entry.mutable_name()->mutable_last(), entry.name.last);
    // Each spend is written through the witness variant of the protobuf spend.
    auto& spend = *out_entry.mutable_spend()->mutable_witness();
    set_witness(*spend.mutable_witness(), arena, v1->witness);
    for (const auto& seed : v1->seeds.items) set_seed(*spend.add_seeds(), arena, seed);
    spend.mutable_fee()->set_value(v1->fee);
  }
  return out;
}

}  // namespace quillory::nockchain_api
