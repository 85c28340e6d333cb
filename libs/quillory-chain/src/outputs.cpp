#include "quillory/chain/outputs.hpp"

#include <map>
#include <variant>

#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/zset.hpp"

namespace quillory::chain {
namespace {

// The seeds of one output, stripped of their output sources, with their id-form digests (the
// output source is no part of that form).
struct SeedGroup {
  std::vector<Seed> seeds;
  std::vector<Digest> id_digests;
};

// A group of one is a lone tree node over the digest already computed for the id; a larger
// group is built and hashed as the chain builds it.
Digest group_digest(Arena& arena, const SeedGroup& group) {
  if (group.seeds.size() == 1) {
    const ZShape lone{{-1}, {-1}, 0};
    return shape_digest(lone, group.id_digests);
  }
  auto set = make_seeds(arena, group.seeds);
  return set ? seeds_digest(arena, *set) : Digest{};
}

}  // namespace

std::vector<NamedOutput> named_outputs(Arena& arena, const Spends& spends,
                                       std::span<const SpendDigests> digests) {
  std::map<Digest, SeedGroup, DigestLess> groups;
  for (std::size_t i = 0; i < spends.items.size(); ++i) {
    const auto& seeds =
        std::visit([](const auto& s) -> const Seeds& { return s.seeds; }, spends.items[i].spend);
    for (std::size_t k = 0; k < seeds.size(); ++k) {
      Seed stripped = seeds.items[k];
      stripped.output_source.reset();
      auto& group = groups[stripped.lock_root];
      group.seeds.push_back(std::move(stripped));
      group.id_digests.push_back(digests[i].seed_ids[k]);
    }
  }
  std::vector<NamedOutput> outputs;
  for (auto& merged : transaction_outputs(spends)) {
    NamedOutput out;
    out.source = group_digest(arena, groups[merged.lock_root]);
    out.name = {first_name(merged.lock_root), last_name({out.source, false})};
    out.merged = std::move(merged);
    outputs.push_back(std::move(out));
  }
  return outputs;
}

std::vector<NamedOutput> named_outputs(Arena& arena, const Spends& spends) {
  const auto digests = transaction_digests(arena, spends);
  return named_outputs(arena, spends, digests.spends);
}

}  // namespace quillory::chain
