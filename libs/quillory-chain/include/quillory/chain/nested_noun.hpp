#pragma once

#include <nlohmann/json.hpp>

#include "quillory/chain/noun.hpp"
#include "quillory/result.hpp"

// Nouns as nested pairs, the form in which the interface hands nouns to the chain core: an atom
// is a "0x"-prefixed hexadecimal text (most significant digit first, "0x0" for zero), a cell a
// two-element array [head, tail].
namespace quillory::chain {

// Deeper nesting than this is refused ("noun nested too deeply"), so that no input can
// exhaust the stack; chain objects stay far below it.
inline constexpr std::size_t kMaxNestedDepth = 4096;
// Atoms and cells written out at most, shared parts counted each time they appear.
inline constexpr std::size_t kMaxNestedNodes = 1'000'000;

Result<Noun> noun_from_nested(Arena& arena, const nlohmann::json& nested);
// Atoms in the shortest hexadecimal form, lower case.
Result<nlohmann::json> nested_from_noun(const Arena& arena, Noun noun);

}  // namespace quillory::chain
