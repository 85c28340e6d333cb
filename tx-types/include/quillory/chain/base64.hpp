#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/result.hpp"

namespace quillory::chain {

// Standard base64 with padding. Decoding refuses any character outside the alphabet, a wrong
// length and misplaced padding, naming the cause.
std::string base64_encode(std::span<const uint8_t> bytes);
Result<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace quillory::chain
