#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillory/chain/hashing.hpp"
#include "quillory/chain/noun.hpp"
#include "quillory/chain/types.hpp"
#include "quillory/result.hpp"

// The chain's validation of a version-1 raw transaction, as mempool admission and block
// processing apply it together. Each failed rule is reported with a short name (what a
// developer searches for) and the chain's own rejection word where it has one.
namespace quillory::devnet {

// What the ledger knows of a note that a transaction wants to spend.
struct LedgerNote {
  chain::Name name;
  uint64_t origin_page = 0;
  uint64_t assets = 0;
};

class NoteLookup {
 public:
  virtual ~NoteLookup() = default;
  // The note of that name if it exists and is unspent.
  virtual std::optional<LedgerNote> unspent(const chain::Name& name) const = 0;
  // True when a transaction waiting for a block already spends the note.
  virtual bool reserved(const chain::Name& name) const = 0;
  // True when a note of that name exists, spent or not.
  virtual bool exists(const chain::Name& name) const = 0;
};

struct RuleFailure {
  std::string rule;        // "fee", "timelock", "signature", "lock proof", "input", ...
  std::string chain_code;  // "v1-insufficient-fee", ...
  std::string detail;
  std::string text() const;  // "fee (v1-insufficient-fee): ..."
};

// Every failure, in the order the rules ran, as one text.
std::string reason_text(std::span<const RuleFailure> failures);

// A decoded submission: the raw transaction, the id it carries and the one recomputed.
struct Submission {
  std::unique_ptr<chain::Arena> arena = std::make_unique<chain::Arena>();
  chain::RawTransactionV1 tx;
  chain::Digest computed_id;
  // Per spend, in the order of tx.spends.items: its signature hash, seed and condition digests,
  // computed with the id.
  std::vector<chain::SpendDigests> spend_digests;
  std::vector<uint8_t> jam;
};

// cue and read a version-1 raw transaction; the failure names the "decode" rule.
Result<Submission> decode_submission(std::span<const uint8_t> jam);

// One output note of the transaction, as the chain names it.
struct OutputNote {
  chain::Digest lock_root;
  chain::Name name;
  uint64_t assets = 0;
  std::vector<chain::NoteDataEntry> note_data;  // values live in the submission's arena
  chain::Digest source;                         // the seeds digest of its group
};
std::vector<OutputNote> transaction_outputs(const Submission& submission);

struct ValidationContext {
  uint64_t height = 0;             // the height of the block that would include it
  uint64_t activation_height = 0;  // full proofs and the current fee rule from here on
  bool check_reservations = true;  // refuse inputs already spent by a waiting transaction
  // Signatures depend only on the transaction; one already checked at admission needs no
  // second verification when its block is made.
  bool verify_signatures = true;
};

// Rules that depend only on the transaction: the id, every signature entry of every spend.
std::vector<RuleFailure> check_structure(const Submission& submission);
// Rules that need the ledger and the height: inputs, lock proofs, spend conditions, balance.
std::vector<RuleFailure> check_context(const Submission& submission, const NoteLookup& notes,
                                       const ValidationContext& context);
// Rules over the outputs, and those only block processing applies: note-data size, the
// minimum fee, output sources, output names.
std::vector<RuleFailure> check_block(const Submission& submission,
                                     std::span<const OutputNote> outputs, const NoteLookup& notes,
                                     const ValidationContext& context);

// The minimum fee of the transaction at a height, and what it pays.
struct FeeFigures {
  uint64_t minimum = 0;
  uint64_t paid = 0;
};
Result<FeeFigures> fee_figures(const Submission& submission, const ValidationContext& context);

}  // namespace quillory::devnet
