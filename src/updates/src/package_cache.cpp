#include "quillory/updates/package_cache.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "quillory/release_settings.hpp"

namespace quillory::updates {
namespace {

namespace fs = std::filesystem;

std::string random_suffix() {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, 6> random{};
  std::size_t filled = 0;
  while (filled < random.size()) {
    const ssize_t n = ::getrandom(random.data() + filled, random.size() - filled, 0);
    if (n > 0) filled += static_cast<std::size_t>(n);
  }
  std::string suffix;
  for (unsigned char byte : random) suffix += kAlphabet[byte % kAlphabet.size()];
  return suffix;
}

Status write_and_sync(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  if (::fsync(fd) != 0) return fail(std::strerror(errno));
  return {};
}

}  // namespace

Result<fs::path> package_cache_path() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  fs::path base;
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

  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 32 && fd < 0; ++attempt) {
    temporary = folder / (".tmp" + random_suffix());
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST && errno != EINTR) return fail(std::strerror(errno));
  }
  if (fd < 0) return fail("Unable to create a temporary file in the update cache");
  Status written = write_and_sync(fd, bytes);
  if (::close(fd) != 0 && written.ok()) written = fail(std::strerror(errno));
  if (written.ok() && ::rename(temporary.c_str(), file.c_str()) != 0) {
    written = fail(std::string("failed to persist temporary file: ") + std::strerror(errno));
  }
  if (!written.ok()) ::unlink(temporary.c_str());
  return written;
}

Result<std::vector<std::uint8_t>> read_package(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(std::string("Unable to read the cached update: ") + std::strerror(errno));
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return fail("Unable to read the cached update");
  return bytes;
}

}  // namespace quillory::updates
