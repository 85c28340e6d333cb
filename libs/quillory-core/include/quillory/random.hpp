#pragma once

#include <cstdint>
#include <span>

#include "quillory/result.hpp"

namespace quillory {

// Fills `out` from the platform's cryptographic source (getentropy natively, the browser's
// crypto.getRandomValues under WebAssembly). Fails with the source's own message.
Status random_bytes(std::span<std::uint8_t> out);

}  // namespace quillory
