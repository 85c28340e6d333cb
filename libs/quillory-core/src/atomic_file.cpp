#include "quillory/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using Step = WriteFailure::Step;

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Fills, flushes and closes the temporary file; the descriptor is closed on every path.
Status fill(int fd, std::string_view bytes, mode_t permissions, const fs::path& target,
            WriteWording wording) {
  Step step = Step::kWrite;
  bool ok = ::fchmod(fd, permissions) == 0 && write_all(fd, bytes);
  if (ok) {
    step = Step::kSync;
    ok = ::fsync(fd) == 0;
  }
  const int saved = errno;
  const bool closed = ::close(fd) == 0;
  if (!ok) return fail(wording(target, {step, saved}));
  if (!closed) return fail(wording(target, {Step::kSync, errno}));
  return {};
}

// Moves the temporary file into place: a rename, or without `replace` a link that fails when
// the target exists.
Status publish(const fs::path& temporary, const fs::path& target, bool replace,
               WriteWording wording) {
  const int rc = replace ? ::rename(temporary.c_str(), target.c_str())
                         : ::link(temporary.c_str(), target.c_str());
  if (rc != 0) {
    const Step step = !replace && errno == EEXIST ? Step::kExists : Step::kMove;
    return fail(wording(target, {step, errno}));
  }
  if (!replace) ::unlink(temporary.c_str());
  return {};
}

}  // namespace

Status write_file_atomically(const fs::path& target, std::string_view bytes, WriteWording wording,
                             WriteOptions options) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temporary = (folder / ".tmpXXXXXX").string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return fail(wording(target, {Step::kPrepare, errno}));
  Status done = fill(fd, bytes, options.permissions, target, wording);
  if (done.ok()) done = publish(temporary, target, options.replace, wording);
  if (!done.ok()) ::unlink(temporary.c_str());
  return done;
}

}  // namespace quillory
