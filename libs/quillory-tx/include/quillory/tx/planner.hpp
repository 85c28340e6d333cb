#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quillory/chain/note_json.hpp"
#include "quillory/chain/noun.hpp"
#include "quillory/chain/types.hpp"
#include "quillory/result.hpp"

// Note selection and the fee, planned together: the fee depends on the words of the very
// transaction whose inputs and change it decides. Everything the plan builds (note data,
// seeds, proofs) lives in the arena the caller passes; a failure returns one message and
// builds nothing the caller sees.
namespace quillory::tx {

// A payment: `gift` nicks to the notes locked by `lock_root`, carrying `note_data`.
struct Payment {
  chain::Digest lock_root;
  uint64_t gift = 0;
  std::vector<chain::NoteDataEntry> note_data;
};

// The single-key lock of a key hash, and the payment of `gift` to it (its note data names the
// lock under "lock" unless outputs are private).
chain::Lock single_key_lock(chain::Arena& arena, const chain::Digest& pkh);
Payment payment_to(chain::Arena& arena, const chain::Digest& pkh, uint64_t gift,
                   bool private_outputs);

struct PlanRequest {
  std::vector<Payment> payments;  // empty only for a sweep
  chain::Digest signer;           // the key hash that will sign
  Payment refund;                 // change goes here (its gift is ignored)
  std::optional<Payment> sweep;   // send all: everything after the fee goes here
  std::optional<uint64_t> height;
  // Accept conditions that need further signers besides `signer` (an m-of-n lock listing it);
  // the plan then reserves room for all m signatures. Only for drafts others co-sign.
  bool cosigned = false;
  // Drafts for whoever a lock lists: any condition with one %pkh is usable, `signer` or not
  // (implies `cosigned`).
  bool keyless = false;
  // The lock of notes that carry none in their note data (default: the signer's single-key
  // lock), and the one condition to reveal (default: the first usable).
  std::optional<chain::Lock> source_lock;
  std::optional<std::size_t> spend_condition;
  // Preimages offered for %hax primitives; a condition with one is usable only when every
  // commitment it lists has its preimage here.
  std::vector<chain::HaxEntry> preimages;
  // Spend exactly these notes, whatever the amount ("FIRST/LAST" names resolved by the caller).
  std::optional<std::vector<chain::Name>> manual_inputs;
};

struct PlannedInput {
  const chain::NoteRecord* note = nullptr;  // into the caller's records
  chain::Lock lock;
  std::size_t condition = 0;  // the condition revealed
  uint64_t signatures = 0;    // the signatures that condition needs
  uint64_t fee = 0;           // this spend's part of the fee
};

struct Plan {
  std::vector<PlannedInput> inputs;  // in the order chosen
  uint64_t fee = 0;
  chain::Spends spends;  // unsigned, with full lock proofs
  uint64_t pending_signatures = 0;
};

// A note the signer can spend now, and how.
struct Candidate {
  const chain::NoteRecord* note = nullptr;
  chain::Lock lock;
  std::size_t condition = 0;
  uint64_t signatures = 0;
};

// The spendable notes, largest first, equal assets by base58 first then last name.
Result<std::vector<Candidate>> candidates(chain::Arena& arena,
                                          const std::vector<chain::NoteRecord>& notes,
                                          const PlanRequest& request);

// Whether a timelock condition's ranges admit `height` for a note from `origin_page`.
bool timelock_admits(const chain::TimelockRange& relative, const chain::TimelockRange& absolute,
                     uint64_t origin_page, std::optional<uint64_t> height);

Result<Plan> plan_payment(chain::Arena& arena, const std::vector<chain::NoteRecord>& notes,
                          const PlanRequest& request);

// The text a note name is known by: base58 first name, "/", base58 last name.
std::string note_name_text(const chain::Name& name);

}  // namespace quillory::tx
