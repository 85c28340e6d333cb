/*
 * Decodes a jammed noun and renders it as a JSON tree for display. Atoms become objects with hex,
 * byte count, decimal (when not too long) and text (when printable). Nil-terminated spines become
 * item arrays, and other cells become head/tail objects. A per-call `Viewer` counts every node it
 * renders against the budget's node limit and stops at its depth limit, marking cut-off parts as
 * elided or truncated.
 */
#include "quillory/chain/inspect.hpp"

#include <string>

#include "quillory/chain/jam.hpp"

namespace quillory::chain {
namespace {

// Printable means valid UTF-8 without control characters other than tab and newline.
bool printable_utf8(const std::vector<uint8_t>& bytes) {
  // An empty byte string, such as that of atom 0, never gets a text view.
  if (bytes.empty()) return false;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t b = bytes[i];
    std::size_t extra = 0;
    if (b < 0x80) {
      if ((b < 0x20 && b != '\t' && b != '\n') || b == 0x7f) return false;
    } else if ((b & 0xE0) == 0xC0 && b >= 0xC2) {
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
    } else if ((b & 0xF8) == 0xF0 && b <= 0xF4) {
      extra = 3;
    } else {
      return false;
    }
    // A multi-byte sequence that runs past the end of the bytes is not printable.
    if (i + extra >= bytes.size() && extra > 0) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

constexpr std::size_t kMaxDecimalBytes = 1024;

nlohmann::json atom_view(const Arena& arena, Noun atom) {
  // Bytes are least significant first, so they are printed from the back: {0x34, 0x12} gives
  // "0x1234". Each byte keeps both digits, so 0x05 gives "0x05"; an atom with no bytes gives
  // "0x0".
  const auto bytes = arena.bytes(atom);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex = "0x";
  if (bytes.empty()) hex += "0";
  for (std::size_t i = bytes.size(); i-- > 0;) {
    hex.push_back(kHex[bytes[i] >> 4]);
    hex.push_back(kHex[bytes[i] & 15]);
  }
  nlohmann::json view = {{"hex", hex}, {"bytes", bytes.size()}};
  // Decimal conversion is quadratic in the size; huge atoms are shown in hex only.
  if (bytes.size() <= kMaxDecimalBytes) view["num"] = arena.decimal(atom);
  if (printable_utf8(bytes)) view["text"] = std::string(bytes.begin(), bytes.end());
  return view;
}

// A spine longer than `limit` cells is shown as a (truncated) list whatever its end.
bool is_list(const Arena& arena, Noun noun, std::size_t limit) {
  // Walks the tail spine. Once more than `limit` cells are seen it answers true without reaching
  // the end; otherwise the spine must end in `Noun()`.
  for (std::size_t i = 0; noun.is_cell(); ++i) {
    if (i > limit) return true;
    noun = arena.tail(noun);
  }
  return noun == Noun();
}

class Viewer {
 public:
  Viewer(const Arena& arena, const InspectBudget& budget) : arena_(arena), budget_(budget) {}

  nlohmann::json view(Noun noun, std::size_t depth) {
    // The node count is shared by the whole traversal, so a wide noun can elide parts well above
    // the depth limit.
    if (used_ >= budget_.nodes || depth >= budget_.depth) return {{"elided", true}};
    ++used_;
    if (noun.is_atom()) return atom_view(arena_, noun);
    if (is_list(arena_, noun, budget_.list_items)) return list_view(noun, depth);
    return {{"head", view(arena_.head(noun), depth + 1)},
            {"tail", view(arena_.tail(noun), depth + 1)}};
  }

 private:
  nlohmann::json list_view(Noun noun, std::size_t depth) {
    nlohmann::json items = nlohmann::json::array();
    bool truncated = false;
    while (noun.is_cell()) {
      // Stops early on either the item cap or the shared node budget, reporting the list as
      // truncated.
      if (items.size() >= budget_.list_items || used_ >= budget_.nodes) {
        truncated = true;
        break;
      }
      items.push_back(view(arena_.head(noun), depth + 1));
      noun = arena_.tail(noun);
    }
    return {{"items", std::move(items)}, {"truncated", truncated}};
  }

  const Arena& arena_;
  const InspectBudget& budget_;
  std::size_t used_ = 0;
};

}  // namespace

nlohmann::json noun_view(const Arena& arena, Noun noun, const InspectBudget& budget) {
  // A fresh Viewer per call, so each call has the full node budget.
  return Viewer(arena, budget).view(noun, 0);
}

Result<nlohmann::json> inspect_noun(std::span<const uint8_t> jam, const InspectBudget& budget) {
  Arena arena;
  auto noun = cue(arena, jam);
  // Decoding errors from `cue` are passed through unchanged.
  if (!noun) return noun.error();
  return noun_view(arena, *noun, budget);
}

}  // namespace quillory::chain
