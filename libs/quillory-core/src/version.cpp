#include "quillory/version.hpp"

#include "quillory/release_settings.hpp"

namespace quillory {

const char* version() { return release::kVersion; }

}  // namespace quillory
