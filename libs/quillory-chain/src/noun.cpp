/*
 * Stores nouns in an Arena. Atoms below Noun::kIndirect live in the noun value itself. Larger
 * atoms are appended to words_ as a length word, a shape hash and the little-endian value words.
 * Cells are appended to cells_ with their head, tail and a shape hash, and a noun is a raw value
 * tagged with kIndirect and kCellBit that carries the offset of its record. Shape hashes are
 * computed once, when a noun is made, so equal and callers can reject unequal nouns cheaply. The
 * other functions read atoms back as words, bytes, decimal text or a u64, and walk trees with
 * explicit stacks instead of recursion.
 */
#include "quillory/chain/noun.hpp"

#include <algorithm>
#include <bit>
#include <unordered_map>
#include <unordered_set>

#include "quillory/chain/u128.hpp"

namespace quillory::chain {
namespace {

// Spreads every input bit across the whole word with xor-shifts and odd multiplies; it serves the
// shape hashes and the proven-pair set, not the digests.
uint64_t mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

uint64_t hash_words(std::span<const uint64_t> words) {
  uint64_t h = 0x9e3779b97f4a7c15ULL;
  for (uint64_t w : words) h = mix(h ^ w) + 0x9e3779b97f4a7c15ULL;
  return h;
}

// Head and tail are treated differently (multiply versus rotate), so swapping them generally
// changes the result and [a b] and [b a] get different shape hashes.
uint64_t hash_pair(uint64_t head, uint64_t tail) {
  return mix(head * 0x9e3779b97f4a7c15ULL + std::rotl(tail, 23) + 0x632be59bd9b4e019ULL);
}

}  // namespace

Noun Arena::atom(uint64_t value) {
  // Small values need no storage, so the same small value is always the same raw noun.
  if (value < Noun::kIndirect) return Noun::from_raw(value);
  return atom_from_words({&value, 1});
}

Noun Arena::atom_from_words(std::span<const uint64_t> little_endian_words) {
  std::size_t n = little_endian_words.size();
  while (n > 0 && little_endian_words[n - 1] == 0) --n;
  if (n == 0) return Noun();
  if (n == 1 && little_endian_words[0] < Noun::kIndirect) {
    return Noun::from_raw(little_endian_words[0]);
  }
  // Record layout at offset at: words_[at] is the word count, words_[at + 1] the shape hash, then
  // the n value words; shape_hash and words read these offsets.
  const uint64_t at = words_.size();
  words_.push_back(n);
  words_.push_back(hash_words(little_endian_words.first(n)));
  words_.insert(words_.end(), little_endian_words.begin(), little_endian_words.begin() + n);
  return Noun::from_raw(Noun::kIndirect | at);
}

Noun Arena::atom_from_bytes(std::span<const uint8_t> little_endian_bytes) {
  std::vector<uint64_t> words((little_endian_bytes.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < little_endian_bytes.size(); ++i) {
    words[i / 8] |= uint64_t{little_endian_bytes[i]} << (8 * (i % 8));
  }
  return atom_from_words(words);
}

Noun Arena::cell(Noun head, Noun tail) {
  const uint64_t at = cells_.size();
  // Both shape hashes are taken now, so a cell's hash costs one lookup later even for deep trees.
  cells_.push_back({head, tail, hash_pair(shape_hash(head), shape_hash(tail))});
  return Noun::from_raw(Noun::kIndirect | Noun::kCellBit | at);
}

// The last item becomes the final tail with no null end: {a, b, c} gives [a [b c]], one item gives
// itself, and none gives the default noun.
Noun Arena::tuple(std::initializer_list<Noun> items) {
  Noun result;
  bool first = true;
  for (auto it = std::rbegin(items); it != std::rend(items); ++it) {
    result = first ? *it : cell(*it, result);
    first = false;
  }
  return result;
}

// Unlike tuple, the default noun closes the list: {a, b} gives [a [b 0]], which read_list reads
// back.
Noun Arena::list(std::span<const Noun> items) {
  Noun result;
  for (auto it = items.rbegin(); it != items.rend(); ++it) result = cell(*it, result);
  return result;
}

// For a direct atom the span points at scratch, so scratch must outlive it; for a stored atom it
// points into words_ and is invalidated by any later append to this arena.
std::span<const uint64_t> Arena::words(Noun atom, uint64_t& scratch) const {
  if (atom.is_direct()) {
    scratch = atom.raw();
    return {&scratch, scratch == 0 ? std::size_t{0} : std::size_t{1}};
  }
  const std::size_t at = index(atom);
  return {words_.data() + at + 2, static_cast<std::size_t>(words_[at])};
}

std::optional<uint64_t> Arena::as_u64(Noun atom) const {
  if (!atom.is_atom()) return std::nullopt;
  uint64_t scratch = 0;
  auto w = words(atom, scratch);
  if (w.size() > 1) return std::nullopt;
  return w.empty() ? 0 : w[0];
}

// Example: 5 has bit width 3, and two words whose high word is 1 give 64 + 1 = 65; zero gives 0.
uint64_t Arena::bit_length(Noun atom) const {
  uint64_t scratch = 0;
  auto w = words(atom, scratch);
  if (w.empty()) return 0;
  return 64 * (w.size() - 1) + static_cast<uint64_t>(std::bit_width(w.back()));
}

// Bytes come out least significant first with trailing zero bytes dropped: 0x0100 gives {0x00,
// 0x01}, and zero gives an empty vector.
std::vector<uint8_t> Arena::bytes(Noun atom) const {
  uint64_t scratch = 0;
  auto w = words(atom, scratch);
  std::vector<uint8_t> out;
  out.reserve(w.size() * 8);
  for (uint64_t word : w) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
  }
  while (!out.empty() && out.back() == 0) out.pop_back();
  return out;
}

std::string Arena::decimal(Noun atom) const {
  uint64_t scratch = 0;
  auto span = words(atom, scratch);
  std::vector<uint64_t> w(span.begin(), span.end());
  if (w.empty()) return "0";
  std::string digits;
  constexpr uint64_t kChunk = 10000000000000000000ULL;  // 10^19
  while (!w.empty()) {
    u128 rem = 0;
    // Divides the whole number by 10^19 from the most significant word down, carrying the
    // remainder in 128 bits; the quotient replaces w and the remainder is the next 19 digits.
    for (std::size_t i = w.size(); i-- > 0;) {
      u128 cur = (rem << 64) | w[i];
      w[i] = static_cast<uint64_t>(cur / kChunk);
      rem = cur % kChunk;
    }
    while (!w.empty() && w.back() == 0) w.pop_back();
    auto chunk = static_cast<uint64_t>(rem);
    // Digits are pushed lowest first and padded to 19 while higher words remain. Example: 10^19
    // gives nineteen '0's and then '1', reversed to "1" followed by nineteen zeros.
    for (int i = 0; i < 19; ++i) {
      digits.push_back(static_cast<char>('0' + chunk % 10));
      chunk /= 10;
      if (w.empty() && chunk == 0) break;
    }
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

uint64_t Arena::shape_hash(Noun n) const {
  if (n.is_cell()) return cells_[index(n)].hash;
  if (n.is_direct()) {
    const uint64_t v = n.raw();
    // Zero hashes as no words and other values as one word, the same as atom_from_words stores for
    // the trimmed value, so one value has one shape hash in either form.
    return v == 0 ? hash_words({}) : hash_words({&v, 1});
  }
  return words_[index(n) + 1];
}

bool Arena::equal(Noun a, Noun b) const {
  if (a == b) return true;
  if (a.is_cell() != b.is_cell() || shape_hash(a) != shape_hash(b)) return false;
  // Pairs of cells already proven equal are remembered: back-references let a short jam
  // describe two equal trees that share nothing, which a plain walk would visit exponentially
  // often.
  struct PairHash {
    std::size_t operator()(const std::pair<uint64_t, uint64_t>& p) const {
      return static_cast<std::size_t>(mix(p.first ^ std::rotl(p.second, 29)));
    }
  };
  std::unordered_set<std::pair<uint64_t, uint64_t>, PairHash> proven;
  struct Frame {
    Noun x;
    Noun y;
    bool expanded;
  };
  std::vector<Frame> stack{{a, b, false}};
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    if (f.expanded) {
      // This frame was pushed below both child frames, so it is reached only after both children
      // matched; any mismatch returns false before that.
      proven.emplace(f.x.raw(), f.y.raw());
      continue;
    }
    if (f.x == f.y) continue;
    if (f.x.is_cell() != f.y.is_cell() || shape_hash(f.x) != shape_hash(f.y)) return false;
    if (f.x.is_atom()) {
      uint64_t sx = 0;
      uint64_t sy = 0;
      auto wx = words(f.x, sx);
      auto wy = words(f.y, sy);
      if (!std::equal(wx.begin(), wx.end(), wy.begin(), wy.end())) return false;
      continue;
    }
    // Equal hashes do not prove equality, so unproven cell pairs are expanded; the head is pushed
    // last so it is compared first.
    if (proven.count({f.x.raw(), f.y.raw()}) != 0) continue;
    stack.push_back({f.x, f.y, true});
    stack.push_back({tail(f.x), tail(f.y), false});
    stack.push_back({head(f.x), head(f.y), false});
  }
  return true;
}

Noun copy_noun(Arena& to, const Arena& from, Noun noun) {
  // Keyed by the source raw value, so a subtree shared in the source is copied once and stays
  // shared in the target.
  std::unordered_map<uint64_t, Noun> copied;
  struct Frame {
    Noun noun;
    bool expanded;
  };
  std::vector<Frame> stack{{noun, false}};
  std::vector<Noun> results;
  while (!stack.empty()) {
    Frame frame = stack.back();
    stack.pop_back();
    const Noun n = frame.noun;
    if (n.is_direct()) {
      results.push_back(n);
      continue;
    }
    if (auto found = copied.find(n.raw()); found != copied.end()) {
      results.push_back(found->second);
      continue;
    }
    if (n.is_atom()) {
      uint64_t scratch = 0;
      const Noun atom = to.atom_from_words(from.words(n, scratch));
      copied.emplace(n.raw(), atom);
      results.push_back(atom);
      continue;
    }
    if (!frame.expanded) {
      stack.push_back({n, true});
      stack.push_back({from.tail(n), false});
      stack.push_back({from.head(n), false});
      continue;
    }
    // Children finish head first, so the tail's copy is on top of results and the head's copy is
    // just below; the head's slot is replaced by the new cell.
    const Noun tail = results.back();
    results.pop_back();
    const Noun head = results.back();
    results.back() = to.cell(head, tail);
    copied.emplace(n.raw(), results.back());
  }
  return results.back();
}

// Counts atom leaves of the tree as if unshared: a subtree reached twice counts twice. Example: [1
// 2] visits three nouns and returns 2.
Result<uint64_t> word_count(const Arena& arena, Noun noun) {
  std::vector<Noun> stack{noun};
  uint64_t visited = 0;
  uint64_t atoms = 0;
  while (!stack.empty()) {
    Noun n = stack.back();
    stack.pop_back();
    // Cells count toward the budget too, so a tree of n leaves costs 2n - 1 visits.
    if (++visited > kWordCountBudget) return fail("noun word count exceeds traversal budget");
    if (n.is_atom()) {
      ++atoms;
      continue;
    }
    stack.push_back(arena.tail(n));
    stack.push_back(arena.head(n));
  }
  return atoms;
}

Result<std::vector<Noun>> read_list(const Arena& arena, Noun noun) {
  std::vector<Noun> items;
  while (noun.is_cell()) {
    items.push_back(arena.head(noun));
    noun = arena.tail(noun);
  }
  // Anything but the default noun at the end is an error: [a b 5] fails, while [a b 0] gives {a,
  // b}.
  if (noun != Noun()) return fail("expected a null-terminated list");
  return items;
}

}  // namespace quillory::chain
