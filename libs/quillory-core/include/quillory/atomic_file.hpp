#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "quillory/result.hpp"

// Files written whole or not at all: a new temporary file beside the target (".tmp" and six
// random characters, created exclusively), filled, flushed to disk and moved over the target in
// one rename. Every failure removes the temporary file and leaves the target as it was.
namespace quillory {

// The step at which a write stopped, with the errno of the failed call.
struct WriteFailure {
  enum class Step { kPrepare, kWrite, kSync, kMove, kExists };
  Step step;
  int error_number = 0;
};

// Words a failure as the caller reports it; each file kind has its own texts.
using WriteWording = std::string (*)(const std::filesystem::path& target,
                                     const WriteFailure& failure);

struct WriteOptions {
  // Without `replace` the target must not exist, and a file created meanwhile by someone else
  // is not overwritten either (kExists).
  bool replace = true;
  mode_t permissions = 0600;
};

Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                             WriteWording wording, WriteOptions options = {});

}  // namespace quillory
