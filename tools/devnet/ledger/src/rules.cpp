/*
 * Validates a decoded version-1 transaction for the devnet ledger in stages that are called
 * separately. decode_submission cues the jam into the Submission's arena, decodes the raw
 * transaction, and computes the transaction id and the digests of each spend; later steps read all
 * of these. check_structure compares the carried id with the computed one and rejects empty
 * transactions, version-0 spends and spends without seeds. check_context looks up each spent note
 * and checks its lock proof, condition primitives, signatures and balance. check_block checks
 * note-data size, the fee, and output sources and names against the outputs from
 * transaction_outputs; every check collects all failures instead of stopping at the first, and
 * reason_text joins them.
 */
#include "quillory/devnet/rules.hpp"

#include <limits>
#include <map>
#include <string_view>
#include <variant>

#include "quillory/chain/cheetah/chain_signatures.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/fee.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/noun_hash.hpp"
#include "quillory/chain/outputs.hpp"

namespace quillory::devnet {

using chain::Digest;
using chain::Name;

namespace {

// The limit for each output on the words that check_note_data_size counts: one for the output,
// plus one for each entry and that entry's value words.
constexpr uint64_t kNoteDataMaxWords = 2048;

std::string name_text(const Name& name) {
  return chain::to_b58(name.first) + "/" + chain::to_b58(name.last);
}

// The spend a failure is about, spelled out ("spend of FIRST/LAST") only when a rule fails:
// a valid transaction never needs the text.
struct Where {
  const Name& name;
};

// Lets a failure's text be built as `where + ": ..."`, so the base58 name is rendered only when a
// failure is actually recorded.
std::string operator+(const Where& where, std::string_view rest) {
  return ("spend of " + name_text(where.name)).append(rest);
}

RuleFailure failure(std::string rule, std::string code, std::string detail) {
  return {std::move(rule), std::move(code), std::move(detail)};
}

// The fee and word-count functions know one activation height; the devnet's is configurable,
// so the height handed to them only says which side of it the block is on.
std::optional<uint64_t> fee_rule_height(const ValidationContext& context) {
  // For example, with activation_height 100, height 100 gives nullopt (the current rules) and
  // height 99 gives 0, which the fee functions receive instead of the real height.
  if (context.height >= context.activation_height) return std::nullopt;  // current rules
  return 0;
}

// Whether now lies in [base+min, base+max], where a missing bound is open. A bound that overflows
// uint64 sets *overflow: an overflowing minimum can never be reached, so the range fails, and an
// overflowing maximum sets no limit. Example: base 10, min 5, max 20 accepts now from 15 through
// 30.
bool within(const chain::TimelockRange& range, uint64_t base, uint64_t now, bool* overflow) {
  const auto bound = [&](uint64_t offset) -> std::optional<uint64_t> {
    if (offset > std::numeric_limits<uint64_t>::max() - base) {
      *overflow = true;
      return std::nullopt;
    }
    return base + offset;
  };
  if (range.min) {
    auto lo = bound(*range.min);
    if (!lo || now < *lo) return false;
  }
  if (range.max) {
    auto hi = bound(*range.max);
    if (hi && now > *hi) return false;
  }
  return true;
}

std::string range_text(const chain::TimelockRange& r) {
  return "[" + (r.min ? std::to_string(*r.min) : std::string("none")) + ", " +
         (r.max ? std::to_string(*r.max) : std::string("none")) + "]";
}

void check_timelock(const chain::LockPrimitive& p, const LedgerNote& note, uint64_t now,
                    const Where& where, std::vector<RuleFailure>& out) {
  bool overflow = false;
  // Relative bounds count from the page the note was created on; absolute bounds count from height
  // zero.
  const bool relative_ok = within(p.relative, note.origin_page, now, &overflow);
  const bool absolute_ok = within(p.absolute, 0, now, &overflow);
  if (relative_ok && absolute_ok) return;
  out.push_back(failure("timelock", "v1-spend-1-lock-failed",
                        where + ": not open at height " + std::to_string(now) + " (relative " +
                            range_text(p.relative) + " from origin page " +
                            std::to_string(note.origin_page) + ", absolute " +
                            range_text(p.absolute) + ")"));
}

// Checks only the number and membership of the signature entries: the count must equal m exactly,
// and each entry's pkh must be one of the lock's hashes. Whether each signature verifies is
// checked later in check_condition.
void check_pkh(const chain::LockPrimitive& p, const chain::SpendV1& spend, const Where& where,
               std::vector<RuleFailure>& out) {
  const auto& entries = spend.witness.signatures.items;
  if (entries.size() != p.m) {
    out.push_back(failure("signature", "v1-spend-1-lock-failed",
                          where + ": " + std::to_string(entries.size()) +
                              " signatures where the lock requires exactly " +
                              std::to_string(p.m)));
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    bool listed = false;
    // A linear scan; listed stays true once any lock hash matches.
    for (const auto& h : p.hashes.items) listed = listed || h == entries[i].pkh;
    if (!listed) {
      out.push_back(failure("signature", "v1-spend-1-lock-failed",
                            where + ": signature from " + chain::to_b58(entries[i].pkh) +
                                ", a key the lock does not list"));
    }
  }
}

// Every hash the lock lists needs a preimage entry filed under that hash whose value tree really
// hashes to it; the hash an entry states is not enough by itself.
void check_hax(const chain::Arena& arena, const chain::LockPrimitive& p,
               const chain::SpendV1& spend, const Where& where, std::vector<RuleFailure>& out) {
  for (const auto& wanted : p.hashes.items) {
    bool found = false;
    for (const auto& entry : spend.witness.preimages.items) {
      if (entry.hash != wanted) continue;
      auto digest = chain::hash_value_tree(arena, entry.preimage);
      found = digest.ok() && *digest == wanted;
    }
    if (!found) {
      out.push_back(failure("hash lock", "v1-spend-1-lock-failed",
                            where + ": no preimage of " + chain::to_b58(wanted)));
    }
  }
}

// Whether each pkh entry of the spend is a valid signature of its own key over the spend's
// signature hash: the key hashes to the entry's pkh and the signature verifies.
std::vector<bool> verify_entries(const chain::SpendV1& spend, const Digest& sig_hash) {
  std::vector<bool> valid;
  valid.reserve(spend.witness.signatures.size());
  for (const auto& entry : spend.witness.signatures.items) {
    valid.push_back(chain::cheetah::verify_pkh_entry(entry, sig_hash));
  }
  return valid;
}

void check_condition(const chain::Arena& arena, const chain::SpendV1& spend,
                     const chain::SpendDigests& digests, const LedgerNote& note,
                     const ValidationContext& context, const Where& where,
                     std::vector<RuleFailure>& out) {
  // Each primitive of the revealed condition is checked on its own and adds its own failures, so
  // one spend can fail several primitives at once.
  for (const auto& p : spend.witness.proof.condition) {
    switch (p.kind) {
      case chain::PrimitiveKind::kPkh:
        check_pkh(p, spend, where, out);
        break;
      case chain::PrimitiveKind::kTim:
        check_timelock(p, note, context.height, where, out);
        break;
      case chain::PrimitiveKind::kHax:
        check_hax(arena, p, spend, where, out);
        break;
      case chain::PrimitiveKind::kBrn:
        // A burn primitive always fails, whatever the witness holds.
        out.push_back(failure("burn", "v1-spend-1-lock-failed",
                              where + ": the revealed condition burns; it can never be spent"));
        break;
    }
  }
  // Every entry must verify, whatever the condition asks: an invalid extra signature makes
  // the whole transaction invalid.
  if (!context.verify_signatures) return;
  // valid holds one flag per entry in the same order, so valid[i] belongs to entries[i].
  const auto valid = verify_entries(spend, digests.signature_hash);
  const auto& entries = spend.witness.signatures.items;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (valid[i]) continue;
    out.push_back(failure("signature", "v1-spend-1-lock-failed",
                          where + ": the signature of " + chain::to_b58(entries[i].pkh) +
                              " does not verify over the spend's signature hash"));
  }
}

void check_proof(const chain::SpendV1& spend, const chain::SpendDigests& digests,
                 const LedgerNote& note, const ValidationContext& context, const Where& where,
                 std::vector<RuleFailure>& out) {
  const auto& proof = spend.witness.proof;
  // A full lock proof is allowed only from the activation height up; below it, the failure is
  // recorded and the proof is not checked any further.
  if (proof.full && context.height < context.activation_height) {
    out.push_back(failure("lock proof", "v1-spend-1-lock-failed",
                          where + ": full lock proof below the activation height " +
                              std::to_string(context.activation_height)));
    return;
  }
  // check_lock_proof ties the proof to the note's first name and the spend's condition digest.
  if (auto status = chain::check_lock_proof(proof, note.name.first, digests.condition); !status) {
    out.push_back(failure("lock proof", "v1-spend-1-lock-failed", where + ": " + status.message()));
  }
}

void check_balance(const chain::SpendV1& spend, const LedgerNote& note, const Where& where,
                   std::vector<RuleFailure>& out) {
  // The fee plus every seed's gift must equal the note's assets exactly. Example: a note of 1000
  // with fee 10 and gifts of 600 and 390 sums to 1000 and passes.
  uint64_t total = spend.fee;
  bool overflow = false;
  for (const auto& seed : spend.seeds.items) {
    // Once an addition would wrap, overflow is set, and the failure reports the word "overflow"
    // instead of a total.
    if (seed.gift > std::numeric_limits<uint64_t>::max() - total) overflow = true;
    total += seed.gift;
  }
  if (!overflow && total == note.assets) return;
  out.push_back(failure("balance", "v1-spend-1-gifts-failed",
                        where + ": gifts plus fee " +
                            (overflow ? std::string("overflow") : std::to_string(total)) +
                            " nicks, the note holds " + std::to_string(note.assets)));
}

void check_note_data_size(const Submission& submission, std::span<const OutputNote> outputs,
                          std::vector<RuleFailure>& out) {
  for (const auto& output : outputs) {
    // One word for the output itself, then one word per entry on top of its value's words. A value
    // whose count fails is charged the full kWordCountBudget. Example: two entries of 3 and 5
    // words give 1 + 4 + 6 = 11.
    uint64_t words = 1;
    for (const auto& entry : output.note_data) {
      auto w = chain::word_count(*submission.arena, entry.value);
      words += 1 + (w ? *w : chain::kWordCountBudget);
    }
    if (words > kNoteDataMaxWords) {
      out.push_back(failure("note data", "v1-note-data-exceeds-max-size",
                            "output to " + chain::to_b58(output.lock_root) + " carries " +
                                std::to_string(words) + " words of note data, at most " +
                                std::to_string(kNoteDataMaxWords)));
    }
  }
}

}  // namespace

std::string RuleFailure::text() const { return rule + " (" + chain_code + "): " + detail; }

// Joins each failure's text with "; ", giving an empty string when there are no failures.
std::string reason_text(std::span<const RuleFailure> failures) {
  std::string text;
  for (const auto& f : failures) {
    if (!text.empty()) text += "; ";
    text += f.text();
  }
  return text;
}

// Nouns are cued into the Submission's own arena, which later checks and transaction_outputs read
// through submission.arena. A cue or decode failure returns text carrying the chain code
// v1-tx-invalid.
Result<Submission> decode_submission(std::span<const uint8_t> jam) {
  Submission s;
  auto noun = chain::cue(*s.arena, jam);
  if (!noun) return fail("decode (v1-tx-invalid): not a jammed noun: " + noun.message());
  auto tx = chain::decode_raw_tx_v1(*s.arena, *noun);
  if (!tx) return fail("decode (v1-tx-invalid): not a version-1 raw transaction: " + tx.message());
  s.tx = std::move(*tx);
  auto digests = chain::transaction_digests(*s.arena, s.tx.spends);
  s.computed_id = digests.id;
  s.spend_digests = std::move(digests.spends);
  // The submitted bytes are kept unchanged alongside the decoded transaction.
  s.jam.assign(jam.begin(), jam.end());
  return s;
}

// Produces one OutputNote per named output. Each note_data is moved out of the temporary merged
// output, not copied.
std::vector<OutputNote> transaction_outputs(const Submission& submission) {
  std::vector<OutputNote> outputs;
  for (auto& named :
       chain::named_outputs(*submission.arena, submission.tx.spends, submission.spend_digests)) {
    OutputNote out;
    out.lock_root = named.merged.lock_root;
    out.assets = named.merged.gift;
    out.note_data = std::move(named.merged.note_data);
    out.source = named.source;
    out.name = named.name;
    outputs.push_back(std::move(out));
  }
  return outputs;
}

std::vector<RuleFailure> check_structure(const Submission& submission) {
  std::vector<RuleFailure> out;
  const auto& tx = submission.tx;
  // The id is recomputed from the spends at decode time, so a carried id that disagrees with it
  // fails here.
  if (submission.computed_id != tx.id) {
    out.push_back(failure("id", "v1-tx-invalid",
                          "the transaction carries id " + chain::to_b58(tx.id) +
                              " but its spends give " + chain::to_b58(submission.computed_id)));
  }
  if (tx.spends.empty()) out.push_back(failure("decode", "v1-tx-invalid", "no spends"));
  for (const auto& entry : tx.spends.items) {
    const Where where{entry.name};
    // Version-0 spends are reported and skipped here; check_context skips them without reporting.
    const auto* v1 = std::get_if<chain::SpendV1>(&entry.spend);
    if (!v1) {
      out.push_back(
          failure("input", "v1-spend-version-mismatch",
                  where + ": a version-0 spend, and the devnet holds only version-1 notes"));
      continue;
    }
    if (v1->seeds.empty()) out.push_back(failure("decode", "v1-tx-invalid", where + ": no seeds"));
  }
  return out;
}

std::vector<RuleFailure> check_context(const Submission& submission, const NoteLookup& notes,
                                       const ValidationContext& context) {
  std::vector<RuleFailure> out;
  const auto& arena = *submission.arena;
  const auto& spends = submission.tx.spends.items;
  for (std::size_t i = 0; i < spends.size(); ++i) {
    const auto& entry = spends[i];
    // The digests of a spend are read at the same index as the spend itself.
    const auto& digests = submission.spend_digests[i];
    const auto* v1 = std::get_if<chain::SpendV1>(&entry.spend);
    if (!v1) continue;
    const Where where{entry.name};
    // Only unspent notes can be spent; exists tells a spent note apart from one that never
    // existed.
    auto note = notes.unspent(entry.name);
    if (!note) {
      out.push_back(failure(
          "input", "v1-input-missing",
          where + (notes.exists(entry.name) ? ": the note is already spent" : ": no such note")));
      continue;
    }
    // When reservations are checked, a note already spent by a pending transaction also counts as
    // missing, and the rest of this spend goes unchecked.
    if (context.check_reservations && notes.reserved(entry.name)) {
      out.push_back(failure("input", "v1-input-missing",
                            where + ": a transaction waiting for a block already spends it"));
      continue;
    }
    // The proof, condition and balance checks all run and each adds its own failures, so a single
    // spend can report several.
    check_proof(*v1, digests, *note, context, where, out);
    check_condition(arena, *v1, digests, *note, context, where, out);
    check_balance(*v1, *note, where, out);
  }
  return out;
}

Result<FeeFigures> fee_figures(const Submission& submission, const ValidationContext& context) {
  // Counts words under the side of the fee rule that fee_rule_height picks, then pairs the minimum
  // fee for that count with the fee the spends pay.
  const auto height = fee_rule_height(context);
  auto words = chain::count_words(*submission.arena, submission.tx.spends, height);
  if (!words) return words.error();
  return FeeFigures{chain::minimum_fee(*words, height), chain::fee_paid(submission.tx.spends)};
}

std::vector<RuleFailure> check_block(const Submission& submission,
                                     std::span<const OutputNote> outputs, const NoteLookup& notes,
                                     const ValidationContext& context) {
  std::vector<RuleFailure> out;
  check_note_data_size(submission, outputs, out);
  auto fee = fee_figures(submission, context);
  if (!fee) {
    out.push_back(failure("fee", "v1-insufficient-fee", fee.message()));
  } else if (fee->paid < fee->minimum) {
    out.push_back(failure("fee", "v1-insufficient-fee",
                          "pays " + std::to_string(fee->paid) + " nicks, the minimum at height " +
                              std::to_string(context.height) + " is " +
                              std::to_string(fee->minimum)));
  }
  // Maps each output's lock root to its output; a later output with the same root replaces an
  // earlier one.
  std::map<Digest, const OutputNote*, chain::DigestLess> by_root;
  for (const auto& o : outputs) by_root[o.lock_root] = &o;
  for (const chain::Seed* seed : chain::seeds_in_processing_order(submission.tx.spends)) {
    if (!seed->output_source) continue;
    const OutputNote* o = by_root[seed->lock_root];
    // A seed that names an output source passes only when that source is not a coinbase and its
    // hash equals the source recorded for the output to the seed's lock root.
    if (seed->output_source->is_coinbase || seed->output_source->hash != o->source) {
      out.push_back(failure("output source", "v1-tx-invalid",
                            "a seed to " + chain::to_b58(seed->lock_root) +
                                " names output source " + chain::to_b58(seed->output_source->hash) +
                                ", the chain's is " + chain::to_b58(o->source) + " (or none)"));
    }
  }
  for (const auto& o : outputs) {
    // An output whose name is already in the ledger fails, whether that note is spent or not.
    if (notes.exists(o.name)) {
      out.push_back(failure("output", "v1-output-already-exists",
                            "output " + name_text(o.name) + " already exists"));
    }
  }
  return out;
}

}  // namespace quillory::devnet
