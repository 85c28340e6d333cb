#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>

#include "quillory/chain/noun.hpp"
#include "quillory/result.hpp"

namespace quillory::chain {

// How much of a noun a view shows: nodes in total, items per list and nesting depth. What
// does not fit is shown as {"elided": true} (lists past their cap set "truncated").
struct InspectBudget {
  std::size_t nodes = 4096;
  std::size_t list_items = 256;
  std::size_t depth = 256;
};

// A JSON view of a noun for display. An atom is {"num", "hex", "bytes", and "text" when its
// bytes are printable UTF-8}; a null-terminated list {"items", "truncated"}; any other cell
// {"head", "tail"}.
nlohmann::json noun_view(const Arena& arena, Noun noun, const InspectBudget& budget = {});

// cue, then the view.
Result<nlohmann::json> inspect_noun(std::span<const uint8_t> jam, const InspectBudget& budget = {});

}  // namespace quillory::chain
