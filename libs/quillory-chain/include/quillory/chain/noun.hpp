#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/result.hpp"

namespace quillory::chain {

// A noun handle. Atoms below 2^63 are held inline; larger atoms and cells live in an Arena and
// the handle is only meaningful together with the arena that made it.
class Noun {
 public:
  constexpr Noun() = default;
  static constexpr uint64_t kIndirect = uint64_t{1} << 63;
  static constexpr uint64_t kCellBit = uint64_t{1} << 62;

  constexpr bool is_atom() const {
    return (raw_ & (kIndirect | kCellBit)) != (kIndirect | kCellBit);
  }
  constexpr bool is_cell() const { return !is_atom(); }
  constexpr bool is_direct() const { return raw_ < kIndirect; }
  constexpr uint64_t raw() const { return raw_; }
  constexpr bool operator==(const Noun&) const = default;

  static constexpr Noun from_raw(uint64_t raw) {
    Noun n;
    n.raw_ = raw;
    return n;
  }

 private:
  uint64_t raw_ = 0;  // the atom 0
};

// Owns every atom and cell built in it; everything is freed together with the arena.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  Arena(Arena&&) = default;
  Arena& operator=(Arena&&) = default;

  // Atoms.
  Noun atom(uint64_t value);
  Noun atom_from_words(std::span<const uint64_t> little_endian_words);
  Noun atom_from_bytes(std::span<const uint8_t> little_endian_bytes);
  Noun cord(std::string_view text) {
    return atom_from_bytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }

  // Cells and the usual shapes built from them.
  Noun cell(Noun head, Noun tail);
  Noun tuple(std::initializer_list<Noun> items);  // right-nested, no terminating 0
  Noun list(std::span<const Noun> items);         // terminated by 0
  Noun unit(std::optional<Noun> value) { return value ? cell(Noun(), *value) : Noun(); }

  Noun head(Noun cell) const { return cells_[index(cell)].head; }
  Noun tail(Noun cell) const { return cells_[index(cell)].tail; }

  // Words of an atom, least significant first, without high zero words (empty for 0). A direct
  // atom's word is written to `scratch`, which must outlive the span.
  std::span<const uint64_t> words(Noun atom, uint64_t& scratch) const;
  std::optional<uint64_t> as_u64(Noun atom) const;  // none for cells and atoms >= 2^64
  uint64_t bit_length(Noun atom) const;
  std::vector<uint8_t> bytes(Noun atom) const;  // little-endian, no trailing zero bytes
  std::string decimal(Noun atom) const;

  // A structural hash, equal for equal nouns (not a chain hash).
  uint64_t shape_hash(Noun n) const;
  bool equal(Noun a, Noun b) const;  // structural equality

  std::size_t cell_count() const { return cells_.size(); }

 private:
  struct Cell {
    Noun head;
    Noun tail;
    uint64_t hash;
  };
  static std::size_t index(Noun n) {
    return static_cast<std::size_t>(n.raw() & ~(Noun::kIndirect | Noun::kCellBit));
  }

  std::vector<Cell> cells_;
  // Indirect atoms: [word count][shape hash][words...]
  std::vector<uint64_t> words_;
};

// Copies a noun from one arena into another, keeping shared sub-nouns shared.
Noun copy_noun(Arena& to, const Arena& from, Noun noun);

// Number of atoms in a noun, each counting one whatever its size. Walks at most 2^20 nodes.
inline constexpr uint64_t kWordCountBudget = uint64_t{1} << 20;
Result<uint64_t> word_count(const Arena& arena, Noun noun);

// Reads a null-terminated list. Fails when the noun is not one.
Result<std::vector<Noun>> read_list(const Arena& arena, Noun noun);

}  // namespace quillory::chain
