#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "quillory/result.hpp"

// Files written whole or not at all: a new temporary file beside the target (".tmp" and six
// random letters or digits, created exclusively and held under an advisory lock while it is
// written), filled, flushed to disk and moved over the target in one rename; the folder is then
// flushed too, so that the rename survives a power cut. Every failure before the rename removes
// the temporary file and leaves the target as it was.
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

// Told of every flush a write makes: the temporary file's before the rename, then the folder's
// after it. Tests use it to see that a write is answered only once it is durable.
using SyncObserver = std::function<void(const std::filesystem::path& synced)>;

struct WriteOptions {
  // Without `replace` the target must not exist, and a file created meanwhile by someone else
  // is not overwritten either (kExists).
  bool replace = true;
  mode_t permissions = 0600;
  SyncObserver synced = nullptr;
};

Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                             WriteWording wording, const WriteOptions& options = {});

// Deletes the temporary files that interrupted writes left in `folder`: only names of the
// writer's own pattern, only regular files (never a link or a folder), never one that a live
// write holds locked. Touches nothing else and reports nothing.
void remove_abandoned_temporaries(const std::filesystem::path& folder);

}  // namespace quillory
