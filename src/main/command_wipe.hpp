#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <optional>
#include <span>

#include "dispatcher.hpp"
#include "quillory/secret.hpp"

namespace quillory::host {

// A command can carry secret text (a key file's contents on its way to a file, a sign-in key in
// a request header) and an answer can too (a response body that issues a key). The host zeroes
// every copy it makes of either once it is done with it, so the text does not linger in memory
// the allocator hands out again.

// The whole stream in a buffer that zeroes itself; nothing when it cannot be read or holds more
// than `limit` bytes. `chunk` is the scratch space the reads go through: it is zeroed on return.
std::optional<SecretString> read_wiped(GInputStream* stream, std::size_t limit,
                                       std::span<char> chunk);

// Zeroes the buffer of every string and the bytes of every number in `value`, keeping its shape
// (strings become empty, numbers zero). Object keys are argument names and stay as they are.
void wipe_json(Json& value) noexcept;

// Wipes a JSON value on every way out of a scope, an exception's included.
class JsonWipe {
 public:
  explicit JsonWipe(Json& value) : value_(value) {}
  ~JsonWipe() { wipe_json(value_); }
  JsonWipe(const JsonWipe&) = delete;
  JsonWipe& operator=(const JsonWipe&) = delete;

 private:
  Json& value_;
};

}  // namespace quillory::host
