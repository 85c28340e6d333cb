// The gRPC-web relay to Nockchain's public API (package nockchain.public.v2), answering as the
// node's own handlers do: refusals of the request itself come back as an error in an OK body,
// and a transaction the node would drop is still acknowledged (the reason is logged and shown
// on the status endpoints).
#include <variant>

#include "nockchain/public/v2/nockchain.pb.h"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/goldilocks.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/devnet/grpc_convert.hpp"
#include "quillory/devnet/service.hpp"
#include "quillory/nockchain_api/grpc_web.hpp"

namespace quillory::devnet {

namespace pb1 = nockchain::common::v1;
namespace pb2 = nockchain::common::v2;
namespace api = nockchain::public_::v2;

namespace {

// A conversion failure, worded as the node words it.
struct Invalid {
  // The text that raw_tx_jam_from returns as its failure message.
  std::string detail;
};

// Returns the value when present and otherwise throws in the node's wording; e.g. need(false, x,
// "Seed", "gift") throws "Seed is missing field: gift".
template <class T>
T need(bool present, const T& value, const char* message, const char* field) {
  if (!present) throw Invalid{std::string(message) + " is missing field: " + field};
  return value;
}

uint64_t belt(const pb1::Belt& b) {
  // Rejects belts at or above the field prime, as tested by based.
  if (!chain::gl::based(b.value())) throw Invalid{"Invalid value: belt is not below p"};
  return b.value();
}

chain::Digest digest(const pb1::Hash& h) {
  // All five belts are required, and the first absent one is named; e.g. a hash without belt_3
  // gives "Hash is missing field: belt_3".
  const pb1::Belt* belts[] = {
      h.has_belt_1() ? &h.belt_1() : nullptr, h.has_belt_2() ? &h.belt_2() : nullptr,
      h.has_belt_3() ? &h.belt_3() : nullptr, h.has_belt_4() ? &h.belt_4() : nullptr,
      h.has_belt_5() ? &h.belt_5() : nullptr};
  chain::Digest d;
  for (std::size_t i = 0; i < 5; ++i) {
    if (!belts[i]) throw Invalid{"Hash is missing field: belt_" + std::to_string(i + 1)};
    d.limbs[i] = belt(*belts[i]);
  }
  return d;
}

// Like need, but it also converts the hash, so a present hash can still fail on a missing or
// out-of-range belt.
chain::Digest required_digest(bool present, const pb1::Hash& h, const char* message,
                              const char* field) {
  if (!present) throw Invalid{std::string(message) + " is missing field: " + field};
  return digest(h);
}

// N selects the accessors: six-belt messages have no belt_7 or belt_8, so if constexpr keeps those
// calls out of the N == 6 instantiation. Both branches fill the same eight-slot table, and only
// its first N slots are read.
template <std::size_t N, class Belts>
std::array<uint64_t, N> belts_of(const Belts& b, const char* message) {
  const pb1::Belt* all[8] = {};
  if constexpr (N == 6) {
    const pb1::Belt* six[] = {
        b.has_belt_1() ? &b.belt_1() : nullptr, b.has_belt_2() ? &b.belt_2() : nullptr,
        b.has_belt_3() ? &b.belt_3() : nullptr, b.has_belt_4() ? &b.belt_4() : nullptr,
        b.has_belt_5() ? &b.belt_5() : nullptr, b.has_belt_6() ? &b.belt_6() : nullptr};
    std::copy(std::begin(six), std::end(six), all);
  } else {
    const pb1::Belt* eight[] = {
        b.has_belt_1() ? &b.belt_1() : nullptr, b.has_belt_2() ? &b.belt_2() : nullptr,
        b.has_belt_3() ? &b.belt_3() : nullptr, b.has_belt_4() ? &b.belt_4() : nullptr,
        b.has_belt_5() ? &b.belt_5() : nullptr, b.has_belt_6() ? &b.belt_6() : nullptr,
        b.has_belt_7() ? &b.belt_7() : nullptr, b.has_belt_8() ? &b.belt_8() : nullptr};
    std::copy(std::begin(eight), std::end(eight), all);
  }
  std::array<uint64_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    if (!all[i])
      throw Invalid{std::string(message) + " is missing field: belt_" + std::to_string(i + 1)};
    out[i] = belt(*all[i]);
  }
  return out;
}

// Turns a failed builder Result into Invalid, with "Invalid value: " in front of its message.
template <class T>
T ok_or_invalid(Result<T> r) {
  if (!r) throw Invalid{"Invalid value: " + r.message()};
  return std::move(*r);
}

// Converts each hash, then hands the list to make_digest_set, whose refusal becomes Invalid.
chain::ZTree<chain::Digest> digest_set(
    chain::Arena& arena, const google::protobuf::RepeatedPtrField<pb1::Hash>& hashes) {
  std::vector<chain::Digest> items;
  for (const auto& h : hashes) items.push_back(digest(h));
  return ok_or_invalid(chain::make_digest_set(arena, std::move(items)));
}

// A timelock bound of 0 becomes "none", as the node's server reads it.
template <class Bound>
std::optional<uint64_t> bound(bool present, const Bound& b) {
  if (!present || b.value() == 0) return std::nullopt;
  return b.value();
}

chain::LockPrimitive primitive(chain::Arena& arena, const pb2::LockPrimitive& p) {
  chain::LockPrimitive out;
  // Each case fills only the fields its kind uses; a primitive with no case set is reported as
  // missing.
  switch (p.primitive_case()) {
    case pb2::LockPrimitive::kPkh:
      out.kind = chain::PrimitiveKind::kPkh;
      out.m = p.pkh().m();
      out.hashes = digest_set(arena, p.pkh().hashes());
      break;
    case pb2::LockPrimitive::kTim: {
      out.kind = chain::PrimitiveKind::kTim;
      // Both rel and abs must be present, even though each bound inside them may be absent or
      // zero.
      const auto& rel = need(p.tim().has_rel(), p.tim().rel(), "LockTim", "rel");
      const auto& abs = need(p.tim().has_abs(), p.tim().abs(), "LockTim", "abs");
      out.relative = {bound(rel.has_min(), rel.min()), bound(rel.has_max(), rel.max())};
      out.absolute = {bound(abs.has_min(), abs.min()), bound(abs.has_max(), abs.max())};
      break;
    }
    case pb2::LockPrimitive::kHax:
      out.kind = chain::PrimitiveKind::kHax;
      out.hashes = digest_set(arena, p.hax().hashes());
      break;
    case pb2::LockPrimitive::kBurn:
      out.kind = chain::PrimitiveKind::kBrn;
      break;
    default:
      throw Invalid{"LockPrimitive is missing field: primitive"};
  }
  return out;
}

chain::LockMerkleProof lock_proof(chain::Arena& arena, const pb2::LockMerkleProof& p) {
  chain::LockMerkleProof out;
  // An lmp_version, when given, must equal kTagFull; its presence alone sets full, so an absent
  // version selects the other form.
  if (p.has_lmp_version() && p.lmp_version() != chain::kTagFull) {
    throw Invalid{"Invalid value: invalid lmp version"};
  }
  out.full = p.has_lmp_version();
  const auto& condition =
      need(p.has_spend_condition(), p.spend_condition(), "LockMerkleProof", "spend_condition");
  for (const auto& prim : condition.primitives()) out.condition.push_back(primitive(arena, prim));
  // axis is taken as sent, with no check here.
  out.axis = p.axis();
  const auto& proof = need(p.has_proof(), p.proof(), "LockMerkleProof", "proof");
  out.root = required_digest(proof.has_root(), proof.root(), "MerkleProof", "root");
  for (const auto& h : proof.path()) out.path.push_back(digest(h));
  return out;
}

chain::Noun cue_blob(chain::Arena& arena, const std::string& blob, const char* what) {
  auto noun = chain::cue(arena, {reinterpret_cast<const uint8_t*>(blob.data()), blob.size()});
  if (!noun) throw Invalid{std::string("Invalid value: ") + what};
  return *noun;
}

chain::Witness witness(chain::Arena& arena, const pb2::Witness& w) {
  chain::Witness out;
  // The lock merkle proof and pkh signature are both required; each signature entry further needs
  // a hash, a key with x and y, and a signature with chal and sig.
  out.proof = lock_proof(arena, need(w.has_lock_merkle_proof(), w.lock_merkle_proof(), "Witness",
                                     "lock_merkle_proof"));
  const auto& pkh = need(w.has_pkh_signature(), w.pkh_signature(), "Witness", "pkh_signature");
  std::vector<chain::PkhSignatureEntry> entries;
  for (const auto& e : pkh.entries()) {
    chain::PkhSignatureEntry entry;
    entry.pkh = required_digest(e.has_hash(), e.hash(), "PkhSignatureEntry", "hash");
    const auto& key = need(e.has_pubkey(), e.pubkey(), "PkhSignatureEntry", "pubkey");
    const auto& point = need(key.has_value(), key.value(), "SchnorrPubkey", "value");
    entry.pubkey.x = belts_of<6>(need(point.has_x(), point.x(), "CheetahPoint", "x"), "SixBelt");
    entry.pubkey.y = belts_of<6>(need(point.has_y(), point.y(), "CheetahPoint", "y"), "SixBelt");
    entry.pubkey.inf = point.inf() ? 0 : 1;
    const auto& sig = need(e.has_signature(), e.signature(), "PkhSignatureEntry", "signature");
    entry.signature.chal =
        belts_of<8>(need(sig.has_chal(), sig.chal(), "SchnorrSignature", "chal"), "EightBelt");
    entry.signature.sig =
        belts_of<8>(need(sig.has_sig(), sig.sig(), "SchnorrSignature", "sig"), "EightBelt");
    entries.push_back(entry);
  }
  // make_pkh_signatures and make_preimages may refuse the collected entries, and either refusal
  // becomes Invalid.
  out.signatures = ok_or_invalid(chain::make_pkh_signatures(arena, std::move(entries)));
  std::vector<chain::HaxEntry> preimages;
  for (const auto& h : w.hax()) {
    // Each preimage value is cued from its jammed bytes; bytes that do not cue give "Invalid
    // value: HaxPreimage.value".
    preimages.push_back({required_digest(h.has_hash(), h.hash(), "HaxPreimage", "hash"),
                         cue_blob(arena, h.value(), "HaxPreimage.value")});
  }
  out.preimages = ok_or_invalid(chain::make_preimages(arena, std::move(preimages)));
  return out;
}

uint64_t nicks(bool present, const pb1::Nicks& n, const char* message, const char* field) {
  return need(present, n, message, field).value();
}

chain::Seeds seeds(chain::Arena& arena, const google::protobuf::RepeatedPtrField<pb2::Seed>& list) {
  std::vector<chain::Seed> out;
  for (const auto& s : list) {
    chain::Seed seed;
    // output_source is optional and stays unset when absent.
    if (s.has_output_source()) {
      seed.output_source = chain::Source{
          required_digest(s.output_source().has_hash(), s.output_source().hash(), "Source", "hash"),
          s.output_source().coinbase()};
    }
    seed.lock_root = required_digest(s.has_lock_root(), s.lock_root(), "Seed", "lock_root");
    const auto& data = need(s.has_note_data(), s.note_data(), "Seed", "note_data");
    std::vector<chain::NoteDataEntry> entries;
    for (const auto& e : data.entries()) {
      // Keys are at most 8 bytes and read little-endian, because the loop starts from the last
      // byte: bytes 01 02 give 0x0201. An empty key gives 0.
      if (e.key().size() > 8) throw Invalid{"Invalid value: NoteDataEntry.key"};
      uint64_t key = 0;
      for (std::size_t i = e.key().size(); i-- > 0;) {
        key = (key << 8) | static_cast<uint8_t>(e.key()[i]);
      }
      entries.push_back({key, cue_blob(arena, e.blob(), "NoteDataEntry.blob")});
    }
    seed.note_data = ok_or_invalid(chain::make_note_data(arena, std::move(entries)));
    seed.gift = nicks(s.has_gift(), s.gift(), "Seed", "gift");
    seed.parent_hash = required_digest(s.has_parent_hash(), s.parent_hash(), "Seed", "parent_hash");
    out.push_back(std::move(seed));
  }
  return ok_or_invalid(chain::make_seeds(arena, std::move(out)));
}

chain::Spend spend(chain::Arena& arena, const pb2::Spend& s) {
  // The witness form is tried first; a spend with neither form fails as missing spend_kind.
  if (s.has_witness()) {
    const auto& w = s.witness();
    return chain::SpendV1{
        witness(arena, need(w.has_witness(), w.witness(), "WitnessSpend", "witness")),
        seeds(arena, w.seeds()), nicks(w.has_fee(), w.fee(), "WitnessSpend", "fee")};
  }
  if (s.has_legacy()) {
    // The devnet holds no version-0 notes; the spend is kept so that validation names it.
    const auto& l = s.legacy();
    // The legacy signature is only checked for presence, not converted.
    need(l.has_signature(), l.signature(), "LegacySpend", "signature");
    chain::SpendV0 v0;
    v0.seeds = seeds(arena, l.seeds());
    v0.fee = nicks(l.has_fee(), l.fee(), "LegacySpend", "fee");
    return v0;
  }
  throw Invalid{"Spend is missing field: spend_kind"};
}

// The raw transaction's jam, rebuilt from the request as the node rebuilds its noun.
std::vector<uint8_t> raw_tx_jam(const pb2::RawTransaction& raw) {
  // The arena is local, so every noun built here lives only until the jam is produced.
  chain::Arena arena;
  const auto& version = need(raw.has_version(), raw.version(), "RawTransaction", "version");
  // Only version 1 raw transactions are rebuilt; any other version is invalid.
  if (version.value() != 1) throw Invalid{"Invalid value: invalid version"};
  chain::RawTransactionV1 tx;
  tx.id = required_digest(raw.has_id(), raw.id(), "RawTransaction", "id");
  std::vector<chain::SpendEntry> entries;
  for (const auto& e : raw.spends()) {
    const auto& name = need(e.has_name(), e.name(), "SpendEntry", "name");
    chain::Name n{required_digest(name.has_first(), name.first(), "Name", "first"),
                  required_digest(name.has_last(), name.last(), "Name", "last")};
    entries.push_back({n, spend(arena, need(e.has_spend(), e.spend(), "SpendEntry", "spend"))});
  }
  tx.spends = ok_or_invalid(chain::make_spends(arena, std::move(entries)));
  // Encodes the rebuilt transaction as a noun and jams it; grpc_send hands these bytes to the
  // ledger.
  return chain::jam(arena, chain::encode(arena, tx));
}

// gRPC-web framing: one data frame, then the trailer frame.
HttpResponse grpc_web(const std::string& message, unsigned status, const std::string& text) {
  // The body holds one data frame carrying the message and a trailer carrying the status and text.
  HttpResponse r;
  r.content_type = "application/grpc-web+proto";
  r.body = nockchain_api::grpc_web_body(message, status, text);
  return r;
}

// The request message of an authenticated gRPC-web call, or the answer that refuses it.
template <class Message>
std::optional<HttpResponse> read_call(const HttpRequest& request, bool authorised, Message& call) {
  // An unauthorised call gets a plain JSON 401, not a gRPC-web frame; an undecodable one gets gRPC
  // status 13 with an empty message.
  if (!authorised) return json_error(401, "invalid or expired API key");
  auto message = nockchain_api::first_data_frame(request.body);
  if (!message || !call.ParseFromString(*message)) {
    return grpc_web("", 13, "failed to decode the request message");
  }
  return std::nullopt;
}

}  // namespace

// Exposes the conversion with its errors as a failed Result instead of the internal exception.
Result<std::vector<uint8_t>> raw_tx_jam_from(const pb2::RawTransaction& raw) {
  try {
    return raw_tx_jam(raw);
  } catch (const Invalid& e) {
    return fail(e.detail);
  }
}

HttpResponse Service::grpc_send(const HttpRequest& request) {
  api::WalletSendTransactionRequest call;
  // The key is checked before the body is read, so an unauthorised call is never parsed.
  if (auto refused = read_call(request, account_of(request).has_value(), call)) return *refused;
  api::WalletSendTransactionResponse response;
  // Refusals of the request use gRPC status 0 with the error inside the response message, as the
  // node's handler answers.
  auto refuse = [&](const std::string& text) {
    response.mutable_error()->set_code(pb1::ERROR_CODE_INVALID_REQUEST);
    response.mutable_error()->set_message(text);
    return grpc_web(response.SerializeAsString(), 0, "");
  };
  if (!call.has_tx_id()) return refuse("Invalid request: tx_id is required");
  if (!call.has_raw_tx()) return refuse("Invalid request: raw_tx is required");
  chain::Digest tx_id;
  try {
    // tx_id is converted on its own so that a bad tx_id is named as such rather than as a raw_tx
    // fault.
    tx_id = digest(call.tx_id());
  } catch (const Invalid&) {
    return refuse("Invalid request: invalid tx_id");
  }
  auto jam = raw_tx_jam_from(call.raw_tx());
  if (!jam) return refuse("Invalid request: invalid raw_tx: " + jam.message());
  // raw_tx.id was already required and converted inside raw_tx_jam_from, so this digest call
  // cannot throw here.
  if (digest(call.raw_tx().id()) != tx_id) {
    return refuse("Invalid request: tx_id does not match raw_tx.id");
  }
  // A ledger refusal does not change the answer: it is only logged, and the ack follows either
  // way.
  const auto outcome = ledger_.submit(*jam);
  if (!outcome.accepted) {
    log_("dropped " + outcome.tx_id + " (acknowledged, as the node does): " + outcome.reason);
  }
  response.mutable_ack();
  return grpc_web(response.SerializeAsString(), 0, "");
}

HttpResponse Service::grpc_accepted(const HttpRequest& request) {
  api::TransactionAcceptedRequest call;
  if (auto refused = read_call(request, account_of(request).has_value(), call)) return *refused;
  api::TransactionAcceptedResponse response;
  // A missing or empty hash is an invalid request, while a hash that is not base58 reports a
  // failed peek instead.
  if (!call.has_tx_id() || call.tx_id().hash().empty()) {
    response.mutable_error()->set_code(pb1::ERROR_CODE_INVALID_REQUEST);
    response.mutable_error()->set_message("Invalid request: tx_id is required");
  } else if (!chain::from_b58(call.tx_id().hash())) {
    response.mutable_error()->set_code(pb1::ERROR_CODE_PEEK_FAILED);
    response.mutable_error()->set_message("Peek operation failed");
  } else {
    auto tx = ledger_.transaction(call.tx_id().hash());
    // Any known transaction whose status is not "refused" counts as accepted, and an unknown id
    // gives false.
    response.set_accepted(tx && tx->status != "refused");
  }
  return grpc_web(response.SerializeAsString(), 0, "");
}

}  // namespace quillory::devnet
