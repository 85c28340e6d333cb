#include "quillory/version.hpp"

namespace quillory {

// QUILLORY_VERSION is the CMake project version, given to this file alone by the build.
const char* version() { return QUILLORY_VERSION; }

}  // namespace quillory
