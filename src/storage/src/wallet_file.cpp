#include "wallet_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <system_error>

#include "quillory/atomic_file.hpp"
#include "quillory/unique_fd.hpp"

namespace quillory::storage {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnreadable = "Unable to read saved wallet data.";
constexpr const char* kCorrupt =
    "Saved wallet data is unreadable. Preserve wallet.json for recovery.";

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

// Each step of a save has the wallet's own failure text.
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
      break;
  }
  return "Unable to finish wallet save";
}

}  // namespace

Result<nlohmann::json> read_wallet_file(const fs::path& file) {
  // Non-blocking so that a special file at the path cannot stall the caller; only a regular
  // file counts as saved data.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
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

  // The core writer flushes the temporary file and, after the rename, the folder, and reports
  // success only then; its temporary stays locked while it is written, for the clean-up below.
  return write_file_atomically(file, bytes, wallet_write_reason, {.synced = synced});
}

void remove_interrupted_saves(const fs::path& folder) { remove_abandoned_temporaries(folder); }

}  // namespace quillory::storage
