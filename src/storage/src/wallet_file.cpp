#include "wallet_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

namespace quillory::storage {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnreadable = "Unable to read saved wallet data.";
constexpr const char* kCorrupt =
    "Saved wallet data is unreadable. Preserve wallet.json for recovery.";

// Closes the descriptor on every path.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports whether the kernel accepted the close.
  bool reset() {
    if (fd_ < 0) return true;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};

bool read_all(int fd, std::string& out) {
  std::array<char, 64 * 1024> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out.append(buffer.data(), static_cast<size_t>(n));
  }
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

constexpr std::string_view kTemporaryPrefix = ".tmp";
constexpr size_t kTemporaryRandomLength = 6;
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// ".tmp" and 6 random letters and digits; the random source is the kernel's.
std::string temporary_name() {
  std::array<unsigned char, kTemporaryRandomLength> random{};
  size_t filled = 0;
  while (filled < random.size()) {
    const ssize_t n = ::getrandom(random.data() + filled, random.size() - filled, 0);
    if (n > 0) filled += static_cast<size_t>(n);
  }
  std::string name(kTemporaryPrefix);
  for (unsigned char byte : random) name += kAlphabet[byte % kAlphabet.size()];
  return name;
}

// Creates a new temporary file exclusively (never reusing one left by another writer). The
// writer holds an advisory lock on it until it is closed, so the start-up clean-up of another
// process can tell a save in progress from one that a crash abandoned.
int create_temporary(const fs::path& folder, fs::path& created) {
  constexpr int kAttempts = 32;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const fs::path candidate = folder / temporary_name();
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::flock(fd, LOCK_EX | LOCK_NB);  // fresh file: nobody else can hold it
      created = candidate;
      return fd;
    }
    if (errno != EEXIST && errno != EINTR) return -1;
  }
  return -1;
}

bool sync_folder(const fs::path& folder) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.valid() && ::fsync(fd.get()) == 0;
}

// Steps after the temporary file exists; any failure before the rename leaves the target
// untouched.
Status fill_and_publish(Fd& fd, const std::string& bytes, const fs::path& temporary,
                        const fs::path& file, const SyncObserver& synced) {
  if (!write_all(fd.get(), bytes)) return fail("Unable to serialize wallet data");
  if (::fsync(fd.get()) != 0) return fail("Unable to sync wallet data");
  if (synced) synced(temporary);
  if (::rename(temporary.c_str(), file.c_str()) != 0) return fail("Unable to finish wallet save");
  return {};
}

bool is_own_temporary_name(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + kTemporaryRandomLength) return false;
  if (name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) return false;
  const std::string_view random = name.substr(kTemporaryPrefix.size());
  return random.find_first_not_of(kAlphabet) == std::string_view::npos;
}

// Removes one abandoned temporary file: a regular file that no live writer holds locked.
void remove_if_abandoned(const fs::path& candidate) {
  Fd fd(::open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) return;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;  // a save in progress
  ::unlink(candidate.c_str());
}

}  // namespace

Result<nlohmann::json> read_wallet_file(const fs::path& file) {
  // Non-blocking so that a special file at the path cannot stall the caller; only a regular
  // file counts as saved data.
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) {
    // A path component that is not a folder means the file does not exist either; the write
    // then reports the folder it cannot create.
    if (errno == ENOENT || errno == ENOTDIR) return nlohmann::json::object();
    return fail(kUnreadable);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return fail(kUnreadable);
  std::string bytes;
  if (!read_all(fd.get(), bytes)) return fail(kUnreadable);
  // The parser keeps the last value of a repeated key and rejects trailing content.
  nlohmann::json content = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (!content.is_object()) return fail(kCorrupt);
  return content;
}

Status write_wallet_file(const fs::path& file, const nlohmann::json& content,
                         const SyncObserver& synced) {
  const fs::path folder = file.parent_path();
  if (folder.empty()) return fail("Missing wallet directory");
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("Unable to create wallet directory");

  // Serialised before the temporary file exists: a value that cannot be written as UTF-8
  // JSON then leaves nothing behind. Object members come out in byte order of their keys.
  std::string bytes;
  try {
    bytes = content.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    return fail("Unable to serialize wallet data");
  }

  fs::path temporary;
  Fd fd(create_temporary(folder, temporary));
  if (!fd.valid()) return fail("Unable to prepare wallet save");
  Status published = fill_and_publish(fd, bytes, temporary, file, synced);
  const bool closed = fd.reset();
  if (!published.ok()) {
    ::unlink(temporary.c_str());
    return published;
  }
  // The rename lives in the folder's own entries: until the folder is flushed as well, a power
  // cut can bring the previous file back, so the save is reported only after that.
  if (!closed || !sync_folder(folder)) return fail("Unable to sync wallet data");
  if (synced) synced(folder);
  return {};
}

void remove_interrupted_saves(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (is_own_temporary_name(entry->path().filename().native())) remove_if_abandoned(*entry);
  }
}

}  // namespace quillory::storage
