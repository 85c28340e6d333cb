#include "quillory/random.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace quillory {

Status random_bytes(std::span<std::uint8_t> out) {
  // getentropy serves at most 256 bytes per call.
  for (std::size_t done = 0; done < out.size();) {
    std::size_t chunk = std::min<std::size_t>(256, out.size() - done);
    if (getentropy(out.data() + done, chunk) != 0) return fail(std::strerror(errno));
    done += chunk;
  }
  return {};
}

}  // namespace quillory
