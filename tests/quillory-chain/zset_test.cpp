/*
 * Tests z-ordered trees. dor, gor and mor are checked against a table, and digest_less against
 * word order. Canonical shapes are built and must be the same for every insertion order. For maps,
 * a later duplicate key replaces an earlier one. Shape digests are checked, read_ztree must refuse
 * non-canonical trees, and equal element sets must jam identically. build_tree deduplicates keys,
 * computes the canonical shape from the kept keys, then places the full nodes into that shape.
 */
#include "quillory/chain/zset.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "noun_text.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/noun_hash.hpp"

namespace quillory::chain {
namespace {

using testing::parse;

using Build = std::function<Noun(Arena&)>;

// Canonical tree of the given nodes (keys are the nodes, or their heads for a map).
Noun build_tree(Arena& arena, const std::vector<Noun>& nodes, bool is_map) {
  std::vector<Noun> keys;
  // For a map each node is [key value] and only its head is the key. For a set the whole node is
  // the key.
  for (Noun n : nodes) keys.push_back(is_map ? arena.head(n) : n);
  // distinct_keys gives the indices of the nodes to keep. The map test shows that the later of two
  // equal keys is kept.
  const auto kept = distinct_keys(arena, keys, is_map);
  std::vector<Noun> kept_nodes, kept_keys;
  for (auto i : kept) {
    kept_nodes.push_back(nodes[i]);
    kept_keys.push_back(keys[i]);
  }
  // The shape is ordered by keys alone, and shape_noun then fills it with the full nodes, values
  // included.
  auto shape = canonical_shape(arena, kept_keys);
  EXPECT_TRUE(shape.ok());
  return shape_noun(arena, *shape, kept_nodes);
}

// A five-element tuple whose first atom varies and whose other four are default Nouns, readable by
// read_digest.
Noun digest5(Arena& a, uint64_t first) {
  return a.tuple({a.atom(first), Noun(), Noun(), Noun(), Noun()});
}

TEST(ZOrder, DorGorMorTable) {
  struct Case {
    const char* a;
    const char* b;
    bool dor, gor, mor;
  };
  // dor orders every row, while gor and mor, which use z_order_key, can disagree with it. For
  // example, [1 2] before [1 3] is true under dor and mor but false under gor.
  const Case cases[] = {
      {"0", "1", true, true, true},
      {"1", "0", false, false, false},
      {"7", "[1 2]", true, true, true},
      {"[1 2]", "7", false, false, false},
      {"[1 2]", "[1 3]", true, false, true},
      {"[1 3]", "[1 2]", false, true, false},
      {"[1 2 3]", "[1 2 4]", true, false, true},
      {"[[1 2] 3]", "[[1 2] 4]", true, false, false},
      {"[[1 2] 3 4]", "[[1 2] 3 5]", true, false, false},
      {"[[[1 2] 3] 4]", "[[[1 2] 3] 5]", true, true, true},
  };
  for (const auto& c : cases) {
    Arena arena;
    const Noun a = parse(arena, c.a);
    const Noun b = parse(arena, c.b);
    const auto ka = *z_order_key(arena, a);
    const auto kb = *z_order_key(arena, b);
    EXPECT_EQ(dor_compare(arena, a, b) <= 0, c.dor) << c.a << " " << c.b;
    EXPECT_EQ(gor(arena, a, ka, b, kb), c.gor) << c.a << " " << c.b;
    EXPECT_EQ(mor(arena, a, ka, b, kb), c.mor) << c.a << " " << c.b;
  }
  // digest_less decides on the last word first. In the first case 1 < 2 in the last word decides,
  // despite larger earlier words. In the second the last words are equal and the fourth word
  // decides. The first word counts only when the other four are equal.
  EXPECT_TRUE(digest_less({{9, 9, 9, 9, 1}}, {{0, 0, 0, 0, 2}}));
  EXPECT_FALSE(digest_less({{0, 0, 0, 2, 5}}, {{9, 9, 9, 1, 5}}));
  EXPECT_TRUE(digest_less({{1, 0, 0, 0, 5}}, {{2, 0, 0, 0, 5}}));
}

struct ShapeCase {
  std::vector<const char*> nodes;
  bool is_map;
  const char* expected;
};

TEST(ZTree, CanonicalShapeInEveryInsertionOrder) {
  const ShapeCase cases[] = {
      {{"1", "2", "3"}, false, "[2 [1 [3 0 0] 0] 0]"},
      {{"1", "2", "3", "4", "5"}, false, "[2 [1 [3 0 0] [5 0 0]] [4 0 0]]"},
      {{"[1 10]", "[3 30]", "[7 70]"}, true, "[[7 70] [[1 10] [[3 30] 0 0] 0] 0]"},
      {{"[7 70]", "[3 30]", "[11 110]"}, true, "[[11 110] [[3 30] 0 0] [[7 70] 0 0]]"},
      {{"[1 0 0 0 0]", "[2 0 0 0 0]", "[4 0 0 0 0]"},
       false,
       "[[2 0 0 0 0] [[1 0 0 0 0] 0 0] [[4 0 0 0 0] 0 0]]"},
      {{"[1 2 3 4 5]", "[7 11 13 17 19]", "[23 29 31 37 41]"},
       false,
       "[[7 11 13 17 19] 0 [[1 2 3 4 5] [[23 29 31 37 41] 0 0] 0]]"},
  };
  for (const auto& c : cases) {
    // perm starts sorted, so next_permutation visits all n! orders. That is 120 for the five-node
    // case, and each order must give the expected tree.
    std::vector<int> perm(c.nodes.size());
    for (std::size_t i = 0; i < perm.size(); ++i) perm[i] = static_cast<int>(i);
    do {
      Arena arena;
      std::vector<Noun> nodes;
      for (int i : perm) nodes.push_back(parse(arena, c.nodes[i]));
      const Noun tree = build_tree(arena, nodes, c.is_map);
      EXPECT_TRUE(arena.equal(tree, parse(arena, c.expected))) << c.expected;
      // Reading the built tree back must succeed and recover one node per input, since these
      // inputs have no duplicates.
      auto read = read_ztree(arena, tree, c.is_map);
      ASSERT_TRUE(read.ok()) << read.message();
      EXPECT_EQ(read->nodes.size(), c.nodes.size());
    } while (std::next_permutation(perm.begin(), perm.end()));
  }
}

TEST(ZTree, MapKeepsTheLastValueAndListsInDescendingOrder) {
  Arena arena;
  const Noun tree = build_tree(arena,
                               {parse(arena, "[1 10]"), parse(arena, "[3 30]"),
                                parse(arena, "[7 70]"), parse(arena, "[3 31]")},
                               true);
  // [3 31] replaced [3 30], and the tree holds three nodes.
  EXPECT_TRUE(arena.equal(tree, parse(arena, "[[7 70] [[1 10] [[3 31] 0 0] 0] 0]")));
  auto read = read_ztree(arena, tree, true);
  ASSERT_TRUE(read.ok());
  std::vector<uint64_t> listed;
  // Walks the nodes in tap_order over the shape and collects each key.
  for (int i : tap_order(read->shape)) listed.push_back(*arena.as_u64(arena.head(read->nodes[i])));
  EXPECT_EQ(listed, (std::vector<uint64_t>{7, 1, 3}));
}

TEST(ZTree, DigestFollowsTheTree) {
  Arena arena;
  std::vector<Noun> nodes{digest5(arena, 1), digest5(arena, 2), digest5(arena, 4)};
  auto shape = canonical_shape(arena, nodes);
  ASSERT_TRUE(shape.ok());
  std::vector<Digest> elements;
  // The digests are read from the same nodes the shape was built from, so element i lines up with
  // shape position i.
  for (Noun n : nodes) elements.push_back(*read_digest(arena, n));
  EXPECT_EQ(shape_digest(*shape, elements),
            (Digest{{5175317961879740714ULL, 6982643117940379788ULL, 12652684051424719067ULL,
                     4585616830231874526ULL, 16536800630421372468ULL}}));
  // An empty shape with no elements hashes to hash_atom(0).
  EXPECT_EQ(shape_digest(ZShape{}, {}), hash_atom(0));
}

TEST(ZTree, ReadingRefusesNonCanonicalTrees) {
  const char* bad[] = {
      "[2 [3 0 0] [1 0 0]]",             // children swapped: search order broken
      "[1 [2 0 0] [3 0 0]]",             // wrong root: heap order broken
      "[2 [1 [3 0 0] 0] 435493696634]",  // %ztree marker where a subtree belongs
      "[2 [1 [3 0 0] 0] 0 0]",           // a right subtree [0 0] that is not a node
      "[2 [2 0 0] 0]",                   // duplicate element
  };
  for (const char* text : bad) {
    Arena arena;
    EXPECT_FALSE(read_ztree(arena, parse(arena, text), false).ok()) << text;
  }
  Arena arena;
  // canonical_shape can fail before any tree exists, as it does for this single atom.
  EXPECT_FALSE(canonical_shape(arena, std::vector<Noun>{arena.atom(18446744069414584321ULL)}).ok());
}

TEST(ZTree, SameElementsGiveTheSameJam) {
  Arena a, b;
  std::vector<Noun> forward, backward;
  // Builds the same 40 pairs forward in one arena and backward in another. Equal jams show that
  // neither insertion order nor arena affects the serialised tree.
  for (uint64_t i = 0; i < 40; ++i) forward.push_back(a.tuple({a.atom(i), a.atom(i * i)}));
  for (uint64_t i = 40; i-- > 0;) backward.push_back(b.tuple({b.atom(i), b.atom(i * i)}));
  EXPECT_EQ(jam(a, build_tree(a, forward, false)), jam(b, build_tree(b, backward, false)));
}

}  // namespace
}  // namespace quillory::chain
