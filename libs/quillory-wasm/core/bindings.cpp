// Who the core is: the interface's first call, which proves the whole C++ → WebAssembly →
// web view pipeline.
#include <emscripten/bind.h>

#include "boundary.hpp"
#include "quillory/version.hpp"

namespace {
quillory::wasm::val raw_core_version() {
  return quillory::wasm::success(quillory::wasm::val(quillory::version()));
}
}  // namespace

EMSCRIPTEN_BINDINGS(quillory_core) { emscripten::function("raw_coreVersion", &raw_core_version); }
