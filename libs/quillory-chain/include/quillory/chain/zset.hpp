#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quillory/chain/noun.hpp"
#include "quillory/chain/tip5.hpp"
#include "quillory/result.hpp"

// The chain's z-set and z-map: treaps stored as nouns [node left right] (a map node is
// [[key value] left right], empty is 0). Position follows the noun hash of the key, ascending
// from left to right; priority the hash_10 of that hash twice, smallest at the root; the
// structural order breaks exact ties. The tree for a given content is unique.
namespace quillory::chain {

// Structural order of nouns: atoms before cells, atoms by value, cells by head then tail.
// Returns <0, 0 or >0.
int dor_compare(const Arena& arena, Noun a, Noun b);

// Order keys of one noun: its noun hash and the hash_10 of that hash twice.
struct ZOrderKey {
  Digest tip;
  Digest double_tip;
};
Result<ZOrderKey> z_order_key(const Arena& arena, Noun key);

// "a lies left of b" and "a may be an ancestor of b", for distinct keys.
bool gor(const Arena& arena, Noun a, const ZOrderKey& ka, Noun b, const ZOrderKey& kb);
bool mor(const Arena& arena, Noun a, const ZOrderKey& ka, Noun b, const ZOrderKey& kb);

// The shape of a treap over node indices 0..n-1 (-1 for an empty subtree).
struct ZShape {
  std::vector<int> left;
  std::vector<int> right;
  int root = -1;
  std::size_t size() const { return left.size(); }
};

// The canonical shape for distinct keys (duplicates must be removed first).
Result<ZShape> canonical_shape(const Arena& arena, std::span<const Noun> keys);

// Indices in listing order (the chain's `tap`): right subtree, node, left subtree, so keys
// come out in descending order.
std::vector<int> tap_order(const ZShape& shape);

// The tree noun over the given node nouns.
Noun shape_noun(Arena& arena, const ZShape& shape, std::span<const Noun> nodes);

// The tree digest with the chain's rule: empty = noun hash of 0, a node
// hash_10(E(node) ‖ hash_10(T(left) ‖ T(right))).
Digest shape_digest(const ZShape& shape, std::span<const Digest> element_digests);

// Reads a stored tree and checks it is the canonical treap. For a map the key of a node is its
// head. Nodes are returned in the order they were reached (pre-order).
struct ZRead {
  std::vector<Noun> nodes;
  ZShape shape;
};
Result<ZRead> read_ztree(const Arena& arena, Noun tree, bool is_map);

// A typed container: items with the tree shape they sit in.
template <class T>
struct ZTree {
  std::vector<T> items;
  ZShape shape;
  std::size_t size() const { return items.size(); }
  bool empty() const { return items.empty(); }
};

// Keys of `nodes` (the node itself for a set, its head for a map), with equal keys collapsed:
// for a set the first copy stays, for a map the last value given for a key wins. Returns the
// indices kept, in first-appearance order.
std::vector<std::size_t> distinct_keys(const Arena& arena, std::span<const Noun> keys,
                                       bool last_wins);

// The empty tree's digest (noun hash of 0).
const Digest& empty_tree_digest();

}  // namespace quillory::chain
