#include "wallet_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

#include "quillory/atomic_file.hpp"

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

std::string wallet_write_reason(const fs::path&, const WriteFailure& failure) {
  switch (failure.step) {
    case WriteFailure::Step::kPrepare:
      return "Unable to prepare wallet save";
    case WriteFailure::Step::kWrite:
      return "Unable to serialize wallet data";
    case WriteFailure::Step::kSync:
      return "Unable to sync wallet data";
    case WriteFailure::Step::kMove:
    case WriteFailure::Step::kExists:
      return "Unable to finish wallet save";
  }
  return "Unable to finish wallet save";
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

Status write_wallet_file(const fs::path& file, const nlohmann::json& content) {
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

  return write_file_atomically(file, bytes, wallet_write_reason);
}

}  // namespace quillory::storage
