#pragma once

namespace quillory {

// The program's semantic version, as the updater compares it.
const char* version();

}  // namespace quillory
