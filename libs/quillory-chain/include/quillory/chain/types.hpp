#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quillory/chain/noun.hpp"
#include "quillory/chain/tip5.hpp"
#include "quillory/chain/zset.hpp"

// The chain's transaction model (engine version 1, with the legacy version-0 forms read for
// inspection). Values that are arbitrary nouns (note-data values, hash-lock preimages) are
// handles into the Arena the structure was decoded into or built with.
namespace quillory::chain {

inline constexpr uint64_t kTagPkh = 0x686b70;             // %pkh
inline constexpr uint64_t kTagTim = 0x6d6974;             // %tim
inline constexpr uint64_t kTagHax = 0x786168;             // %hax
inline constexpr uint64_t kTagBrn = 0x6e7262;             // %brn
inline constexpr uint64_t kTagFull = 1819047270;          // %full
inline constexpr uint64_t kNoteDataLockKey = 0x6b636f6c;  // "lock"

struct Name {
  Digest first;
  Digest last;
  bool operator==(const Name&) const = default;
};

struct Source {
  Digest hash;
  bool is_coinbase = false;
  bool operator==(const Source&) const = default;
};

struct NoteDataEntry {
  uint64_t key = 0;  // a text atom below p
  Noun value;
};
using NoteData = ZTree<NoteDataEntry>;

struct SchnorrPubkey {
  std::array<uint64_t, 6> x{};
  std::array<uint64_t, 6> y{};
  uint64_t inf = 1;  // 1 for every ordinary point
  bool operator==(const SchnorrPubkey&) const = default;
};

// Challenge and response as eight 32-bit limbs each, least significant first.
struct SchnorrSignature {
  std::array<uint64_t, 8> chal{};
  std::array<uint64_t, 8> sig{};
  bool operator==(const SchnorrSignature&) const = default;
};

struct TimelockRange {
  std::optional<uint64_t> min;
  std::optional<uint64_t> max;
  bool operator==(const TimelockRange&) const = default;
};

enum class PrimitiveKind { kPkh, kTim, kHax, kBrn };

struct LockPrimitive {
  PrimitiveKind kind = PrimitiveKind::kBrn;
  uint64_t m = 0;          // %pkh threshold
  ZTree<Digest> hashes;    // %pkh key hashes or %hax commitments
  TimelockRange relative;  // %tim
  TimelockRange absolute;  // %tim
};
using SpendCondition = std::vector<LockPrimitive>;

// The condition's first %pkh primitive (the one its signatures answer to), or null.
inline const LockPrimitive* pkh_primitive(const SpendCondition& condition) {
  for (const auto& p : condition) {
    if (p.kind == PrimitiveKind::kPkh) return &p;
  }
  return nullptr;
}

// 1, 2, 4, 8 or 16 conditions, the leaves of a balanced tree in order.
struct Lock {
  std::vector<SpendCondition> conditions;
};

struct LockMerkleProof {
  bool full = true;
  SpendCondition condition;
  uint64_t axis = 1;
  Digest root;
  std::vector<Digest> path;  // siblings from the leaf upward
};

struct PkhSignatureEntry {
  Digest pkh;
  SchnorrPubkey pubkey;
  SchnorrSignature signature;
};

struct HaxEntry {
  Digest hash;
  Noun preimage;
};

struct Witness {
  LockMerkleProof proof;
  ZTree<PkhSignatureEntry> signatures;
  ZTree<HaxEntry> preimages;
};

struct Seed {
  std::optional<Source> output_source;
  Digest lock_root;
  NoteData note_data;
  uint64_t gift = 0;
  Digest parent_hash;
};
using Seeds = ZTree<Seed>;

struct V0SignatureEntry {
  SchnorrPubkey pubkey;
  SchnorrSignature signature;
};

// Spends a version-0 note into version-1 outputs.
struct SpendV0 {
  ZTree<V0SignatureEntry> signatures;
  Seeds seeds;
  uint64_t fee = 0;
};

struct SpendV1 {
  Witness witness;
  Seeds seeds;
  uint64_t fee = 0;
};

using Spend = std::variant<SpendV0, SpendV1>;

struct SpendEntry {
  Name name;
  Spend spend;
};
using Spends = ZTree<SpendEntry>;

struct RawTransactionV1 {
  Digest id;
  Spends spends;
};

// The form kept and passed between signers: the base58 id as a text atom, then the spends.
struct WalletTransaction {
  std::string name;
  Spends spends;
};

struct NoteV1 {
  uint64_t origin_page = 0;
  Name name;
  NoteData note_data;
  uint64_t assets = 0;
};

// Legacy (version 0) forms, read for inspection only.
struct TimelockV0 {
  TimelockRange absolute;
  TimelockRange relative;
};

struct LockV0 {
  uint64_t m = 0;
  ZTree<SchnorrPubkey> pubkeys;
};

struct NoteV0 {
  uint64_t origin_page = 0;
  std::optional<TimelockV0> timelock;
  Name name;
  LockV0 lock;
  Source source;
  uint64_t assets = 0;
};

struct SeedV0 {
  std::optional<Source> output_source;
  LockV0 recipient;
  std::optional<TimelockV0> timelock_intent;
  uint64_t gift = 0;
  Digest parent_hash;
};

struct LegacySpend {
  std::optional<ZTree<V0SignatureEntry>> signatures;
  ZTree<SeedV0> seeds;
  uint64_t fee = 0;
};

struct LegacyInput {
  Name name;
  NoteV0 note;
  LegacySpend spend;
};

struct RawTransactionV0 {
  Digest id;
  ZTree<LegacyInput> inputs;
  TimelockRange range;
  uint64_t total_fees = 0;
};

}  // namespace quillory::chain
