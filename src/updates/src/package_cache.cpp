/*
 * Locates, writes and reads the cached update package. save_package creates the folder and hands
 * the bytes to the core atomic writer with this file's own failure wording; read_package reads the
 * whole file back into memory.
 */
#include "quillory/updates/package_cache.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "quillory/atomic_file.hpp"
#include "quillory/release_settings.hpp"

namespace quillory::updates {
namespace {

namespace fs = std::filesystem;

// The cache's failure texts: the system's reason, and for the final move the same reason after
// "failed to persist temporary file: ".
std::string package_write_reason(const fs::path&, const WriteFailure& failure) {
  // A prepare failure with EEXIST gets its own sentence, a write or sync failure answers only the
  // system's text for its error number, and a failed move or existence step gets the persist
  // prefix.
  std::string reason = std::strerror(failure.error_number);
  switch (failure.step) {
    case WriteFailure::Step::kPrepare:
      if (failure.error_number == EEXIST) {
        return "Unable to create a temporary file in the update cache";
      }
      return reason;
    case WriteFailure::Step::kWrite:
    case WriteFailure::Step::kSync:
      return reason;
    case WriteFailure::Step::kMove:
    case WriteFailure::Step::kExists:
      break;
  }
  return "failed to persist temporary file: " + reason;
}

}  // namespace

Result<fs::path> package_cache_path() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  fs::path base;
  // Only a value starting with '/' counts; an empty or relative XDG_CACHE_HOME falls back to
  // HOME/.cache, and HOME must be absolute too.
  if (cache != nullptr && cache[0] == '/') {
    base = cache;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return fail("Unable to find the user's cache folder");
    base = fs::path(home) / ".cache";
  }
  return base / release::kAppIdentifier / "desktop-update" / "package";
}

Status save_package(const fs::path& file, std::span<const std::uint8_t> bytes) {
  const fs::path folder = file.parent_path();
  if (folder.empty()) return fail("Missing update cache directory");
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(error.message());

  // The bytes are viewed as characters, not copied, for the text-based writer.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return write_file_atomically(file, text, package_write_reason);
}

// A file that cannot be opened answers an error carrying the system's text for errno.
Result<std::vector<std::uint8_t>> read_package(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(std::string("Unable to read the cached update: ") + std::strerror(errno));
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  // Only badbit is treated as a read error; reaching the end of the file is the normal way the
  // copy stops.
  if (in.bad()) return fail("Unable to read the cached update");
  return bytes;
}

}  // namespace quillory::updates
