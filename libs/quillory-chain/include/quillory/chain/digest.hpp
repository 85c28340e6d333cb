#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "quillory/chain/tip5.hpp"
#include "quillory/result.hpp"

namespace quillory::chain {

// The text of a digest: base58 (Bitcoin alphabet, no checksum) of the base-p integer
// d0 + d1 p + ... + d4 p^4. The all-zero digest is written "1".
std::string to_b58(const Digest& digest);

// Strict reading: every character in the alphabet, value below p^5 ("Hash value too large:
// value does not fit in five base-p limbs") and the text exactly as to_b58 writes it
// ("Non-canonical base58 encoding").
Result<Digest> from_b58(std::string_view text);

// The same two directions over plain limb arrays.
Result<std::string> tip5_limbs_b58(std::span<const uint64_t> limbs);
inline Result<Digest> hash_b58_to_limbs(std::string_view text) { return from_b58(text); }

}  // namespace quillory::chain
