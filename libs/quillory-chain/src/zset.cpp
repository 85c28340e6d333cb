/*
 * Builds, reads and hashes the treap that holds z-set and z-map entries. Keys are ordered for
 * search by gor (the key's hash, with ties broken by dor) and for the heap by mor (the double
 * hash, with ties broken by dor). canonical_shape builds the tree these two orders give a set of
 * keys, and read_ztree parses a noun and refuses any tree that breaks them. shape_noun and
 * shape_digest turn a shape back into a noun or its hash. Shapes are index arrays over the
 * caller's keys, with -1 for no child.
 */
#include "quillory/chain/zset.hpp"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "quillory/chain/noun_hash.hpp"

namespace quillory::chain {
namespace {

// Atoms compare first by word count, then word by word starting from the last, most significant
// word.
int compare_atoms(const Arena& arena, Noun a, Noun b) {
  uint64_t sa = 0;
  uint64_t sb = 0;
  auto wa = arena.words(a, sa);
  auto wb = arena.words(b, sb);
  if (wa.size() != wb.size()) return wa.size() < wb.size() ? -1 : 1;
  for (std::size_t i = wa.size(); i-- > 0;) {
    if (wa[i] != wb[i]) return wa[i] < wb[i] ? -1 : 1;
  }
  return 0;
}

int compare_digests(const Digest& a, const Digest& b) {
  if (a == b) return 0;
  return digest_less(a, b) ? -1 : 1;
}

}  // namespace

// Atoms sort before cells. Two cells compare by their heads, or by their tails when the heads are
// equal, looping instead of recursing.
int dor_compare(const Arena& arena, Noun a, Noun b) {
  while (true) {
    if (a == b) return 0;
    if (a.is_atom() != b.is_atom()) return a.is_atom() ? -1 : 1;
    if (a.is_atom()) return compare_atoms(arena, a, b);
    if (arena.equal(arena.head(a), arena.head(b))) {
      a = arena.tail(a);
      b = arena.tail(b);
    } else {
      a = arena.head(a);
      b = arena.head(b);
    }
  }
}

Result<ZOrderKey> z_order_key(const Arena& arena, Noun key) {
  auto tip = hash_noun(arena, key);
  if (!tip) return tip.error();
  return ZOrderKey{*tip, hash_pair(*tip, *tip)};
}

// Both orders are inclusive: equal tips with equal nouns compare true.
bool gor(const Arena& arena, Noun a, const ZOrderKey& ka, Noun b, const ZOrderKey& kb) {
  const int c = compare_digests(ka.tip, kb.tip);
  return c == 0 ? dor_compare(arena, a, b) <= 0 : c < 0;
}

bool mor(const Arena& arena, Noun a, const ZOrderKey& ka, Noun b, const ZOrderKey& kb) {
  const int c = compare_digests(ka.double_tip, kb.double_tip);
  return c == 0 ? dor_compare(arena, a, b) <= 0 : c < 0;
}

Result<ZShape> canonical_shape(const Arena& arena, std::span<const Noun> keys) {
  const std::size_t n = keys.size();
  std::vector<ZOrderKey> order(n);
  for (std::size_t i = 0; i < n; ++i) {
    auto tip = hash_noun(arena, keys[i]);
    if (!tip) return tip.error();
    // A lone key is never compared: its double hash (a permutation) would go unused.
    order[i] = {*tip, n > 1 ? hash_pair(*tip, *tip) : Digest{}};
  }
  std::vector<int> sorted(n);
  std::iota(sorted.begin(), sorted.end(), 0);
  // gor is true for a key against itself, so the a != b test keeps the comparator from placing an
  // index before itself.
  std::sort(sorted.begin(), sorted.end(), [&](int a, int b) {
    return a != b && gor(arena, keys[a], order[a], keys[b], order[b]);
  });
  // Cartesian tree by priority over the in-order sequence (a min-heap on mor).
  ZShape shape;
  shape.left.assign(n, -1);
  shape.right.assign(n, -1);
  std::vector<int> spine;
  // Indices arrive ascending by gor. Spine entries that do not outrank i by mor are popped; the
  // last one popped becomes i's left subtree, and i becomes the right child of the new top. For
  // sorted A, B, C where B outranks both, B pops A (left[B] = A) and C hangs right of B, giving
  // root B.
  for (int i : sorted) {
    int last = -1;
    while (!spine.empty() &&
           !mor(arena, keys[spine.back()], order[spine.back()], keys[i], order[i])) {
      last = spine.back();
      spine.pop_back();
    }
    shape.left[i] = last;
    if (!spine.empty()) shape.right[spine.back()] = i;
    spine.push_back(i);
  }
  // The bottom of the spine outranks every other node. With no keys the root is -1.
  shape.root = spine.empty() ? -1 : spine.front();
  return shape;
}

// Walks the right subtree, then the node, then the left subtree, so the listing descends by gor:
// the tree B with left A and right C lists C, B, A.
std::vector<int> tap_order(const ZShape& shape) {
  std::vector<int> out;
  out.reserve(shape.size());
  std::vector<int> stack;
  int node = shape.root;
  while (node >= 0 || !stack.empty()) {
    while (node >= 0) {
      stack.push_back(node);
      node = shape.right[node];
    }
    node = stack.back();
    stack.pop_back();
    out.push_back(node);
    node = shape.left[node];
  }
  return out;
}

namespace {

// Post-order over the shape: every child before its parent.
std::vector<int> post_order(const ZShape& shape) {
  std::vector<int> out;
  out.reserve(shape.size());
  if (shape.root < 0) return out;
  std::vector<int> stack{shape.root};
  while (!stack.empty()) {
    const int node = stack.back();
    stack.pop_back();
    out.push_back(node);
    if (shape.left[node] >= 0) stack.push_back(shape.left[node]);
    if (shape.right[node] >= 0) stack.push_back(shape.right[node]);
  }
  // Pops yield node, right, left; reversing that puts every child ahead of its parent.
  std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace

Noun shape_noun(Arena& arena, const ZShape& shape, std::span<const Noun> nodes) {
  std::vector<Noun> built(shape.size());
  auto subtree = [&](int i) { return i < 0 ? Noun() : built[i]; };
  for (int i : post_order(shape)) {
    // Each node becomes [element [left right]], with an empty subtree given as the default Noun.
    built[i] = arena.cell(nodes[i], arena.cell(subtree(shape.left[i]), subtree(shape.right[i])));
  }
  return subtree(shape.root);
}

const Digest& empty_tree_digest() {
  static const Digest empty = hash_atom(0);
  return empty;
}

namespace {

// The children of every bottom node: computed once rather than once per bottom node.
const Digest& empty_children_digest() {
  static const Digest both = hash_pair(empty_tree_digest(), empty_tree_digest());
  return both;
}

}  // namespace

Digest shape_digest(const ZShape& shape, std::span<const Digest> element_digests) {
  std::vector<Digest> built(shape.size());
  auto subtree = [&](int i) { return i < 0 ? empty_tree_digest() : built[i]; };
  for (int i : post_order(shape)) {
    const int left = shape.left[i];
    const int right = shape.right[i];
    // Hashes mirror shape_noun's layout. A node without children reuses the cached pair of two
    // empty digests, and an empty shape hashes as the empty tree digest.
    const Digest children =
        left < 0 && right < 0 ? empty_children_digest() : hash_pair(subtree(left), subtree(right));
    built[i] = hash_pair(element_digests[i], children);
  }
  return subtree(shape.root);
}

Result<ZRead> read_ztree(const Arena& arena, Noun tree, bool is_map) {
  ZRead read;
  std::vector<Noun> keys;
  std::vector<ZOrderKey> order;
  // The heap order's double hash costs a permutation: only nodes with a parent or a child
  // are ever compared by it, so a lone node never pays for it.
  std::vector<bool> doubled;
  auto with_double = [&](int i) {
    if (doubled[i]) return;
    order[i].double_tip = hash_pair(order[i].tip, order[i].tip);
    doubled[i] = true;
  };
  // Pre-order walk; each stack entry is a subtree and the slot its index goes to.
  struct Pending {
    Noun tree;
    int parent;
    bool is_left;
  };
  // Each entry records where its node's index goes. The head (left) child is pushed last so it is
  // read first, which gives pre-order indices.
  std::vector<Pending> stack{{tree, -1, false}};
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    if (p.tree.is_atom()) {
      if (p.tree != Noun()) return fail("malformed z-set: subtree is a non-zero atom");
      continue;
    }
    const Noun node = arena.head(p.tree);
    const Noun children = arena.tail(p.tree);
    if (!children.is_cell()) return fail("malformed z-set: node without two subtrees");
    if (is_map && !node.is_cell()) return fail("malformed z-map: entry is not a [key value] cell");
    const Noun key = is_map ? arena.head(node) : node;
    auto tip = hash_noun(arena, key);
    if (!tip) return tip.error();
    const int index = static_cast<int>(read.nodes.size());
    read.nodes.push_back(node);
    keys.push_back(key);
    order.push_back({*tip, {}});
    doubled.push_back(false);
    read.shape.left.push_back(-1);
    read.shape.right.push_back(-1);
    if (p.parent < 0) {
      read.shape.root = index;
    } else {
      (p.is_left ? read.shape.left : read.shape.right)[p.parent] = index;
      // Both ends of a parent-child edge need the double hash, so a lone root never has it
      // computed.
      with_double(p.parent);
      with_double(index);
      // The parent must outrank the child by mor. Equal keys are refused separately, since mor is
      // true on ties.
      if (!mor(arena, keys[p.parent], order[p.parent], key, order[index]) ||
          arena.equal(keys[p.parent], key)) {
        return fail("malformed z-set: heap order violated");
      }
    }
    stack.push_back({arena.tail(children), index, false});
    stack.push_back({arena.head(children), index, true});
  }
  // The search order: listing order must be strictly descending.
  const auto listed = tap_order(read.shape);
  for (std::size_t i = 1; i < listed.size(); ++i) {
    const int hi = listed[i - 1];
    const int lo = listed[i];
    // Each pair of neighbours in the listing must strictly descend by gor, which checks the search
    // order across the whole tree rather than along single edges.
    if (!gor(arena, keys[lo], order[lo], keys[hi], order[hi]) || arena.equal(keys[lo], keys[hi])) {
      return fail("malformed z-set: search order violated");
    }
  }
  return read;
}

// Keys are bucketed by shape_hash and confirmed with equal. seen maps a hash to a slot in kept, so
// a duplicate can overwrite that slot. Keys x, y, x give [0, 1], or [2, 1] when last_wins; the
// slot stays where the key first appeared.
std::vector<std::size_t> distinct_keys(const Arena& arena, std::span<const Noun> keys,
                                       bool last_wins) {
  std::unordered_multimap<uint64_t, std::size_t> seen;
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const uint64_t h = arena.shape_hash(keys[i]);
    auto [begin, end] = seen.equal_range(h);
    auto found = std::find_if(begin, end, [&](const auto& entry) {
      return arena.equal(keys[kept[entry.second]], keys[i]);
    });
    if (found == end) {
      seen.emplace(h, kept.size());
      kept.push_back(i);
    } else if (last_wins) {
      kept[found->second] = i;
    }
  }
  return kept;
}

}  // namespace quillory::chain
