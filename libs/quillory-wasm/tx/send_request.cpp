/*
 * Builds the public API's send request for a decoded transaction as nlohmann JSON, in the shape
 * the header describes. send_request walks each version-1 spend and calls the small converters
 * below: seed and witness for the spend body, proof and primitive for the lock, and hash, belts
 * and blob for the leaves. Every 64-bit number is written as decimal text, as protobuf's JSON
 * mapping carries 64-bit integers. The arena that decoded the transaction is passed down to
 * wherever a noun must be jammed, so it must outlive the call. Alongside the request, a parallel
 * facts array is filled in the same spend order.
 */
#include "send_request.hpp"

#include <string>
#include <variant>

#include "quillory/chain/base64.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/jam.hpp"

namespace quillory::wasm {

namespace {

using chain::Arena;
using chain::Digest;
using nlohmann::json;

// Each field element is wrapped as {"value": "<decimal>"}, so a value such as 7 becomes {"value":
// "7"}.
json belt(uint64_t value) { return {{"value", std::to_string(value)}}; }

// Keys count from 1. A five-limb digest gives belt1 through belt5, with limbs[0] under belt1.
template <class Limbs>
json belts(const Limbs& limbs) {
  json out = json::object();
  for (std::size_t i = 0; i < limbs.size(); ++i)
    out["belt" + std::to_string(i + 1)] = belt(limbs[i]);
  return out;
}

json hash(const Digest& d) { return belts(d.limbs); }

// The facts use bare decimal strings rather than belt objects, so the interface can compare spend
// names directly.
json limb_texts(const Digest& d) {
  json out = json::array();
  for (uint64_t limb : d.limbs) out.push_back(std::to_string(limb));
  return out;
}

json nicks(uint64_t value) { return {{"value", std::to_string(value)}}; }

// A noun is jammed within the arena that holds it and sent as base64 text.
std::string blob(const Arena& arena, chain::Noun noun) {
  const auto bytes = chain::jam(arena, noun);
  return base64_encode(bytes);
}

// A note-data key is a short text atom, little-endian bytes.
std::string key_text(uint64_t key) {
  // Takes the low byte first and stops once no set bits remain. For example, 0x0201 gives the
  // bytes 0x01 then 0x02, and a key of 0 gives the empty text.
  std::string text;
  for (; key != 0; key >>= 8) text.push_back(static_cast<char>(key & 0xff));
  return text;
}

// A bound that is absent is left out, so a range with neither bound is an empty object.
json range(const chain::TimelockRange& r) {
  json out = json::object();
  if (r.min) out["min"] = {{"value", std::to_string(*r.min)}};
  if (r.max) out["max"] = {{"value", std::to_string(*r.max)}};
  return out;
}

// Each known kind maps to its one-key object, with m as decimal text for pkh. kBrn, and any value
// outside the listed cases, falls through to the burn object after the switch.
json primitive(const chain::LockPrimitive& p) {
  switch (p.kind) {
    case chain::PrimitiveKind::kPkh: {
      json hashes = json::array();
      for (const auto& h : p.hashes.items) hashes.push_back(hash(h));
      return {{"pkh", {{"m", std::to_string(p.m)}, {"hashes", hashes}}}};
    }
    case chain::PrimitiveKind::kTim:
      return {{"tim", {{"rel", range(p.relative)}, {"abs", range(p.absolute)}}}};
    case chain::PrimitiveKind::kHax: {
      json hashes = json::array();
      for (const auto& h : p.hashes.items) hashes.push_back(hash(h));
      return {{"hax", {{"hashes", hashes}}}};
    }
    case chain::PrimitiveKind::kBrn:
      break;
  }
  return {{"burn", json::object()}};
}

// The condition's primitives are kept in order. The axis is written as decimal text, and the root
// and each path step are written as belt hashes.
json proof(const chain::LockMerkleProof& p) {
  json primitives = json::array();
  for (const auto& prim : p.condition) primitives.push_back(primitive(prim));
  json path = json::array();
  for (const auto& d : p.path) path.push_back(hash(d));
  return {{"spendCondition", {{"primitives", primitives}}},
          {"axis", std::to_string(p.axis)},
          {"proof", {{"root", hash(p.root)}, {"path", path}}}};
}

json witness(const Arena& arena, const chain::Witness& w) {
  json entries = json::array();
  // Each signature entry carries the key hash, the public point's x and y as belts, and the
  // challenge and response as belts.
  for (const auto& e : w.signatures.items) {
    entries.push_back(
        {{"hash", hash(e.pkh)},
         {"pubkey",
          {{"value",
            {{"x", belts(e.pubkey.x)}, {"y", belts(e.pubkey.y)}, {"inf", e.pubkey.inf == 0}}}}},
         {"signature", {{"chal", belts(e.signature.chal)}, {"sig", belts(e.signature.sig)}}}});
  }
  json hax = json::array();
  // Hash-lock preimages are sent as jammed nouns in base64, keyed by their hash.
  for (const auto& h : w.preimages.items) {
    hax.push_back({{"hash", hash(h.hash)}, {"value", blob(arena, h.preimage)}});
  }
  return {
      {"lockMerkleProof", proof(w.proof)}, {"pkhSignature", {{"entries", entries}}}, {"hax", hax}};
}

json seed(const Arena& arena, const chain::Seed& s) {
  json entries = json::array();
  // Note-data keys become text through key_text, and their values are jammed blobs.
  for (const auto& e : s.note_data.items) {
    entries.push_back({{"key", key_text(e.key)}, {"blob", blob(arena, e.value)}});
  }
  json out = {{"lockRoot", hash(s.lock_root)},
              {"noteData", {{"entries", entries}}},
              {"gift", nicks(s.gift)},
              {"parentHash", hash(s.parent_hash)}};
  // outputSource is written only when the seed has one; otherwise the field is left out.
  if (s.output_source) {
    out["outputSource"] = {{"hash", hash(s.output_source->hash)},
                           {"coinbase", s.output_source->is_coinbase}};
  }
  return out;
}

}  // namespace

Result<json> send_request(const chain::DecodedTransaction& tx) {
  // The whole-transaction form is checked first, so a version-0 raw transaction fails before any
  // spend is looked at.
  if (tx.form == chain::TransactionForm::kRawTransactionV0) {
    return fail("version-0 transactions cannot be submitted");
  }
  json spends = json::array();
  json facts = json::array();
  for (const auto& entry : tx.spends.items) {
    // A transaction in another form can still hold version-0 spends. The first such spend stops
    // the build, and nothing built so far is returned.
    const auto* spend = std::get_if<chain::SpendV1>(&entry.spend);
    if (!spend) return fail("version-0 spends cannot be submitted");
    json seeds = json::array();
    for (const auto& s : spend->seeds.items) seeds.push_back(seed(tx.arena, s));
    spends.push_back(
        {{"name", {{"first", hash(entry.name.first)}, {"last", hash(entry.name.last)}}},
         {"spend",
          {{"witness",
            {{"witness", witness(tx.arena, spend->witness)},
             {"seeds", seeds},
             {"fee", nicks(spend->fee)}}}}}});
    // Facts are pushed in the same order as spends, so index i in both arrays describes the same
    // spend. The version is always 1 here, and fullProof is copied from the witness proof for the
    // interface.
    facts.push_back({{"first", limb_texts(entry.name.first)},
                     {"last", limb_texts(entry.name.last)},
                     {"version", 1},
                     {"fullProof", spend->witness.proof.full}});
  }
  // Inside the request the id is a belt hash, while the top-level txId is the base58 text of the
  // same id.
  json request = {
      {"txId", hash(tx.id)},
      {"rawTx", {{"version", {{"value", 1}}}, {"id", hash(tx.id)}, {"spends", spends}}}};
  return json{{"txId", chain::to_b58(tx.id)}, {"request", request}, {"spends", facts}};
}

}  // namespace quillory::wasm
