#pragma once

namespace quillory::chain {

// 128-bit products for field and big-number arithmetic (GCC and Clang, also under emscripten).
__extension__ typedef unsigned __int128 u128;

}  // namespace quillory::chain
