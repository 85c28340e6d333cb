#pragma once

// Byte arrays across the JavaScript boundary, shared by the modules' bindings.
#include <emscripten/val.h>

#include <cstdint>
#include <span>
#include <vector>

namespace quillory::wasm {

inline std::vector<std::uint8_t> bytes_of(const emscripten::val& array) {
  return emscripten::convertJSArrayToNumberVector<std::uint8_t>(array);
}

inline emscripten::val to_uint8_array(std::span<const std::uint8_t> bytes) {
  emscripten::val out = emscripten::val::global("Uint8Array").new_(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) out.set(i, bytes[i]);
  return out;
}

}  // namespace quillory::wasm
