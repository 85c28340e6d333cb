#include "quillory/atomic_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "quillory/unique_fd.hpp"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using Step = WriteFailure::Step;

// mkostemp's pattern: the prefix and six letters or digits.
constexpr std::string_view kTemporaryPrefix = ".tmp";
constexpr std::size_t kTemporaryRandomLength = 6;
constexpr std::string_view kTemporarySymbols =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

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

// Fills and flushes the temporary file, which stays open (and locked) until it is in place.
Status fill(const UniqueFd& fd, std::string_view bytes, const fs::path& target,
            const WriteOptions& options, WriteWording wording) {
  if (::fchmod(fd.get(), options.permissions) != 0 || !write_all(fd.get(), bytes)) {
    return fail(wording(target, {Step::kWrite, errno}));
  }
  if (::fsync(fd.get()) != 0) return fail(wording(target, {Step::kSync, errno}));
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

bool sync_folder(const fs::path& folder) {
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.valid() && ::fsync(fd.get()) == 0;
}

bool is_temporary_name(std::string_view name) {
  return name.size() == kTemporaryPrefix.size() + kTemporaryRandomLength &&
         name.starts_with(kTemporaryPrefix) &&
         name.substr(kTemporaryPrefix.size()).find_first_not_of(kTemporarySymbols) ==
             std::string_view::npos;
}

// Removes one abandoned temporary file: a regular file that no live writer holds locked.
void remove_if_abandoned(const fs::path& candidate) {
  const UniqueFd fd(::open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) return;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;  // a write in progress
  ::unlink(candidate.c_str());
}

}  // namespace

Status write_file_atomically(const fs::path& target, std::string_view bytes, WriteWording wording,
                             const WriteOptions& options) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temporary = (folder / kTemporaryPrefix).string() + "XXXXXX";
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) return fail(wording(target, {Step::kPrepare, errno}));
  // A fresh file nobody else can hold: the lock tells another process's clean-up that this
  // write is alive, until the descriptor closes after the rename.
  ::flock(fd.get(), LOCK_EX | LOCK_NB);
  Status done = fill(fd, bytes, target, options, wording);
  if (done.ok() && options.synced) options.synced(temporary);
  if (done.ok()) done = publish(temporary, target, options.replace, wording);
  if (!done.ok()) {
    ::unlink(temporary.c_str());
    return done;
  }
  const int closed_error = fd.reset() ? 0 : errno;
  if (closed_error != 0) return fail(wording(target, {Step::kSync, closed_error}));
  // The rename lives in the folder's own entries: until the folder is flushed as well, a power
  // cut can bring the previous file back, so the write is reported only after that.
  if (!sync_folder(folder)) return fail(wording(target, {Step::kSync, errno}));
  if (options.synced) options.synced(folder);
  return {};
}

void remove_abandoned_temporaries(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (is_temporary_name(entry->path().filename().native())) remove_if_abandoned(*entry);
  }
}

}  // namespace quillory
