#pragma once

#include <span>
#include <vector>

#include "quillory/chain/fee.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/noun.hpp"
#include "quillory/chain/types.hpp"

// The notes a transaction creates, named as the chain names them: one note per lock root that
// its seeds pay, its first name from that root and its last name from the digest of the seeds
// paying it (stripped of their output sources) as a non-coinbase source.
namespace quillory::chain {

struct NamedOutput {
  Output merged;  // lock root, summed gift, merged note data (values live in the spends' arena)
  Digest source;  // the seeds digest of its group
  Name name;
};

// `digests` are the spends' digests as transaction_digests() gives them for `spends`.
std::vector<NamedOutput> named_outputs(Arena& arena, const Spends& spends,
                                       std::span<const SpendDigests> digests);
std::vector<NamedOutput> named_outputs(Arena& arena, const Spends& spends);

}  // namespace quillory::chain
