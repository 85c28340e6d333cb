// The core module the interface loads first: it answers who it is, which proves the whole
// C++ → WebAssembly → web view pipeline.
#include <emscripten/bind.h>

#include <string>

#include "quillory/version.hpp"

namespace {
std::string core_version() { return quillory::version(); }
}  // namespace

EMSCRIPTEN_BINDINGS(quillory_core) { emscripten::function("coreVersion", &core_version); }
