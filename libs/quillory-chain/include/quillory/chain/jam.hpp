#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quillory/chain/noun.hpp"
#include "quillory/result.hpp"

namespace quillory::chain {

// The chain's noun serialisation. jam writes minimal lengths and shares repeated sub-nouns
// exactly as the chain's own encoder does; the result is the byte form of the jam atom
// (little-endian, no trailing zero bytes).
std::vector<uint8_t> jam(const Arena& arena, Noun noun);

// Reads one noun. Trailing bytes after it (the zero padding chain tools write) are ignored.
// Refusals: "UnexpectedEof", "InvalidBackref", "AtomTooLarge", "InvalidEncoding".
Result<Noun> cue(Arena& arena, std::span<const uint8_t> bytes);

// jam of the atom whose byte form is `bytes`, and its inverse (which requires an atom).
std::vector<uint8_t> jam_byte_atom(std::span<const uint8_t> bytes);
Result<std::vector<uint8_t>> cue_byte_atom(std::span<const uint8_t> jammed);

}  // namespace quillory::chain
