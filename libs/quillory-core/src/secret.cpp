/*
 * Secret buffers that wipe their memory through libsodium's sodium_memzero: every move, append or
 * wipe zeroes the old storage before letting it go.
 */
#include "quillory/secret.hpp"

#include <sodium.h>

namespace quillory {

void secure_zero(void* data, std::size_t size) {
  if (data != nullptr && size > 0) sodium_memzero(data, size);
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    wipe();
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

void SecretBytes::append(std::span<const std::uint8_t> more) {
  std::vector<std::uint8_t> grown;
  // The bytes are copied into a new allocation first, because growing bytes_ in place could free
  // the old buffer with the secret still in it.
  grown.reserve(bytes_.size() + more.size());
  grown.insert(grown.end(), bytes_.begin(), bytes_.end());
  grown.insert(grown.end(), more.begin(), more.end());
  wipe();
  bytes_ = std::move(grown);
}

void SecretBytes::wipe() {
  // Zeroes the whole capacity, including bytes past size left over from earlier, longer contents.
  secure_zero(bytes_.data(), bytes_.capacity());
  bytes_.clear();
}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
  if (this != &other) {
    wipe();
    text_ = std::move(other.text_);
    // A short string's characters can stay in its inline buffer after the move, so the source is
    // wiped as well.
    other.wipe();
  }
  return *this;
}

void SecretString::wipe() {
  secure_zero(text_.data(), text_.capacity());
  text_.clear();
}

}  // namespace quillory
