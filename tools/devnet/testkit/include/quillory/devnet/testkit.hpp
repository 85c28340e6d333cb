#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillory/chain/cheetah/scalar.hpp"
#include "quillory/chain/types.hpp"
#include "quillory/result.hpp"

// Builds signed version-1 raw transactions from the chain core's pieces (locks, proofs, seeds,
// signature hashes, Schnorr signing), for the devnet's tests and benchmarks. Every knob a
// test needs to break one rule at a time is here; nothing else is.
namespace quillory::devnet::testkit {

// A deterministic test key: never a real wallet's.
struct Key {
  chain::cheetah::Scalar secret;
  chain::Digest pkh;
  std::string address;
};
Key test_key(uint64_t index);

// Locks tests spend from.
chain::Lock pkh_lock(uint64_t m, std::span<const Key> keys);
// [pkh 1 {key}] and [tim ...] in one condition.
chain::Lock timelocked_lock(const Key& key, chain::TimelockRange relative,
                            chain::TimelockRange absolute);

// A version-1 note under `lock` holding `assets`, named from `salt` (for genesis files).
chain::NoteV1 note_under(const chain::Lock& lock, uint64_t assets, uint64_t origin_page,
                         uint64_t salt);
// The jam of a list of notes: the genesis-notes file.
std::vector<uint8_t> notes_file(std::span<const chain::NoteV1> notes);

struct Output {
  chain::Digest lock_root;
  uint64_t gift = 0;
};

struct SpendPlan {
  std::vector<uint8_t> note_jam;  // the note spent, as the ledger stores it
  chain::Lock lock;
  std::size_t condition = 0;  // the condition revealed
  bool full_proof = true;
  std::vector<Key> signers;
  std::vector<Output> outputs;
  uint64_t fee = 0;
};

struct BuildOptions {
  std::optional<chain::Digest> carried_id;  // put this id in place of the real one
};

struct BuiltTx {
  std::vector<uint8_t> jam;
  std::string id;  // the id the transaction carries
};

Result<BuiltTx> build(std::span<const SpendPlan> spends, const BuildOptions& options = {});

// The minimum fee of the transaction these plans build at the current fee rule (fees and
// gifts are atoms, so their values do not change it).
Result<uint64_t> minimum_fee(std::span<const SpendPlan> spends);

// A one-input payment: `amount` to `to`, the rest minus `fee` back to the spender's own
// single-key lock (no change seed when nothing is left).
SpendPlan payment(const std::vector<uint8_t>& note_jam, uint64_t note_assets, const Key& owner,
                  const chain::Digest& to_lock_root, uint64_t amount, uint64_t fee);

}  // namespace quillory::devnet::testkit
