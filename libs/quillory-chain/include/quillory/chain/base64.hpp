#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "quillory/base64.hpp"
#include "quillory/result.hpp"

namespace quillory::chain {

using quillory::base64_encode;

// The core's strict base64, with the reasons that transaction files and note data report:
// "invalid length N", "invalid padding", "invalid symbol C at offset N" (C the character's
// code) and "invalid trailing bits".
Result<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace quillory::chain
