#include "quillory/chain/jam.hpp"

#include <algorithm>
#include <bit>
#include <optional>
#include <unordered_map>

namespace quillory::chain {
namespace {

class BitWriter {
 public:
  void bit(bool b) { bits(b ? 1 : 0, 1); }
  // Appends the low `count` bits of `value` (count <= 64).
  void bits(uint64_t value, unsigned count) {
    if (count == 0) return;
    if (count < 64) value &= (uint64_t{1} << count) - 1;
    const unsigned offset = static_cast<unsigned>(length_ % 64);
    if (offset == 0) words_.push_back(0);
    words_.back() |= value << offset;
    if (offset + count > 64) words_.push_back(value >> (64 - offset));
    length_ += count;
  }
  void words(std::span<const uint64_t> w, uint64_t bit_count) {
    for (std::size_t i = 0; bit_count > 0; ++i) {
      const unsigned n = bit_count >= 64 ? 64 : static_cast<unsigned>(bit_count);
      bits(w[i], n);
      bit_count -= n;
    }
  }
  uint64_t length() const { return length_; }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out;
    out.reserve(words_.size() * 8);
    for (uint64_t w : words_) {
      for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    while (!out.empty() && out.back() == 0) out.pop_back();
    return out;
  }

 private:
  std::vector<uint64_t> words_;
  uint64_t length_ = 0;
};

// The length-prefixed atom code ("mat").
void write_mat(BitWriter& out, std::span<const uint64_t> words, uint64_t bit_len) {
  if (bit_len == 0) {
    out.bit(true);
    return;
  }
  const auto len_len = static_cast<unsigned>(std::bit_width(bit_len));
  for (unsigned i = 0; i < len_len; ++i) out.bit(false);
  out.bit(true);
  out.bits(bit_len, len_len - 1);
  out.words(words, bit_len);
}

void write_mat(BitWriter& out, uint64_t value) {
  write_mat(out, {&value, 1}, static_cast<uint64_t>(std::bit_width(value)));
}

struct NounKey {
  const Arena* arena;
  std::size_t operator()(Noun n) const { return static_cast<std::size_t>(arena->shape_hash(n)); }
  bool operator()(Noun a, Noun b) const { return arena->equal(a, b); }
};

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes), size_(bytes.size() * 8) {}
  uint64_t position() const { return pos_; }
  uint64_t remaining() const { return size_ - pos_; }
  Result<bool> bit() {
    if (pos_ >= size_) return fail("UnexpectedEof");
    const bool b = (bytes_[static_cast<std::size_t>(pos_ / 8)] >> (pos_ % 8)) & 1;
    ++pos_;
    return b;
  }
  // Reads `count` (<= 64) bits, least significant first. The caller checks the length.
  uint64_t bits(unsigned count) {
    uint64_t value = 0;
    unsigned done = 0;
    while (done < count) {
      const unsigned offset = static_cast<unsigned>(pos_ % 8);
      const unsigned take = std::min(8 - offset, count - done);
      const uint64_t chunk =
          (bytes_[static_cast<std::size_t>(pos_ / 8)] >> offset) & ((1u << take) - 1);
      value |= chunk << done;
      done += take;
      pos_ += take;
    }
    return value;
  }
  // Number of zero bits before the next one bit; consumes them and the one bit.
  Result<uint64_t> zeros_then_one() {
    uint64_t count = 0;
    while (true) {
      if (pos_ >= size_) return fail("UnexpectedEof");
      const unsigned offset = static_cast<unsigned>(pos_ % 8);
      const unsigned byte = bytes_[static_cast<std::size_t>(pos_ / 8)] >> offset;
      if (byte == 0) {
        count += 8 - offset;
        pos_ += 8 - offset;
        continue;
      }
      const auto z = static_cast<unsigned>(std::countr_zero(byte));
      count += z;
      pos_ += z + 1;
      return count;
    }
  }

 private:
  std::span<const uint8_t> bytes_;
  uint64_t size_;
  uint64_t pos_ = 0;
};

// Reads a mat-coded atom's bit length, leaving the reader at its first bit.
Result<uint64_t> read_mat_length(BitReader& in) {
  auto len_len = in.zeros_then_one();
  if (!len_len) return len_len.error();
  if (*len_len == 0) return uint64_t{0};
  if (*len_len > 64) return fail("AtomTooLarge");
  const auto extra = static_cast<unsigned>(*len_len - 1);
  if (in.remaining() < extra) return fail("UnexpectedEof");
  const uint64_t low = in.bits(extra);
  const uint64_t bit_len = (extra == 64 ? 0 : (uint64_t{1} << extra)) | low;
  if (in.remaining() < bit_len) return fail("UnexpectedEof");
  return bit_len;
}

Result<Noun> read_atom(Arena& arena, BitReader& in) {
  auto bit_len = read_mat_length(in);
  if (!bit_len) return bit_len.error();
  std::vector<uint64_t> words(static_cast<std::size_t>((*bit_len + 63) / 64), 0);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const uint64_t left = *bit_len - 64 * i;
    words[i] = in.bits(left >= 64 ? 64 : static_cast<unsigned>(left));
  }
  return arena.atom_from_words(words);
}

Result<uint64_t> read_backref(BitReader& in) {
  auto bit_len = read_mat_length(in);
  if (!bit_len) return bit_len.error();
  if (*bit_len > 64) return fail("InvalidBackref");
  return in.bits(static_cast<unsigned>(*bit_len));
}

}  // namespace

std::vector<uint8_t> jam(const Arena& arena, Noun noun) {
  BitWriter out;
  NounKey key{&arena};
  std::unordered_map<Noun, uint64_t, NounKey, NounKey> seen(64, key, key);
  std::vector<Noun> stack{noun};
  while (!stack.empty()) {
    const Noun n = stack.back();
    stack.pop_back();
    const uint64_t here = out.length();
    auto [it, fresh] = seen.try_emplace(n, here);
    if (!fresh) {
      const uint64_t earlier = it->second;
      const bool atom_is_shorter =
          n.is_atom() && arena.bit_length(n) <= static_cast<uint64_t>(std::bit_width(earlier));
      if (!atom_is_shorter) {
        out.bits(0b11, 2);
        write_mat(out, earlier);
        continue;
      }
    }
    if (n.is_atom()) {
      uint64_t scratch = 0;
      out.bit(false);
      write_mat(out, arena.words(n, scratch), arena.bit_length(n));
      continue;
    }
    out.bits(0b01, 2);
    stack.push_back(arena.tail(n));
    stack.push_back(arena.head(n));
  }
  return out.bytes();
}

namespace {

// The nouns of a jam by the bit offset where each begins, for back-references. Nouns begin in
// increasing order of offset, so a sorted vector looked up by binary search holds them without
// a node per noun. A cell is entered when it begins and filled when it ends: a back-reference
// to a cell still being read (its own ancestor) finds it unfilled and is refused, as is one to
// any offset where no atom or cell begins.
class NounsByOffset {
 public:
  explicit NounsByOffset(std::size_t expected) { entries_.reserve(expected); }
  std::size_t begin_cell(uint64_t offset) {
    entries_.push_back({offset, Noun(), false});
    return entries_.size() - 1;
  }
  void add_atom(uint64_t offset, Noun atom) { entries_.push_back({offset, atom, true}); }
  void fill(std::size_t index, Noun cell) {
    entries_[index].value = cell;
    entries_[index].filled = true;
  }
  std::optional<Noun> find(uint64_t offset) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), offset,
                               [](const Entry& e, uint64_t o) { return e.offset < o; });
    if (it == entries_.end() || it->offset != offset || !it->filled) return std::nullopt;
    return it->value;
  }

 private:
  struct Entry {
    uint64_t offset;
    Noun value;
    bool filled;
  };
  std::vector<Entry> entries_;
};

}  // namespace

Result<Noun> cue(Arena& arena, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return fail("InvalidEncoding");
  BitReader in(bytes);
  // Room for one noun per eight bytes, about what a transaction holds (mostly 64-bit atoms);
  // more only as they come, so that a large input does not reserve many times its own size.
  NounsByOffset nouns(bytes.size() / 8);
  // Each frame is a cell still missing its head (has_head false) or its tail.
  struct Frame {
    std::size_t entry;
    Noun head;
    bool has_head;
  };
  std::vector<Frame> stack;
  while (true) {
    const uint64_t offset = in.position();
    auto tag = in.bit();
    if (!tag) return tag.error();
    Noun value;
    if (!*tag) {
      auto atom = read_atom(arena, in);
      if (!atom) return atom.error();
      value = *atom;
      nouns.add_atom(offset, value);
    } else {
      auto second = in.bit();
      if (!second) return second.error();
      if (!*second) {
        stack.push_back({nouns.begin_cell(offset), Noun(), false});
        continue;
      }
      auto target = read_backref(in);
      if (!target) return target.error();
      auto found = nouns.find(*target);
      if (!found) return fail("InvalidBackref");
      value = *found;
    }
    // Complete every cell whose tail this value finishes.
    while (true) {
      if (stack.empty()) return value;
      Frame& top = stack.back();
      if (!top.has_head) {
        top.head = value;
        top.has_head = true;
        break;
      }
      value = arena.cell(top.head, value);
      nouns.fill(top.entry, value);
      stack.pop_back();
    }
  }
}

std::vector<uint8_t> jam_byte_atom(std::span<const uint8_t> bytes) {
  Arena arena;
  return jam(arena, arena.atom_from_bytes(bytes));
}

Result<std::vector<uint8_t>> cue_byte_atom(std::span<const uint8_t> jammed) {
  Arena arena;
  auto noun = cue(arena, jammed);
  if (!noun) return noun.error();
  if (!noun->is_atom()) return fail("expected an atom, found a cell");
  return arena.bytes(*noun);
}

}  // namespace quillory::chain
