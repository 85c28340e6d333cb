// The secret core's memory discipline. Its linear memory is one heap and one stack, and neither
// may keep a secret after the call that used it:
// - every block the heap takes back is zeroed first (free, and the old block of a moving
//   realloc). This covers copies no wiping type can reach: the JSON reader's token buffers,
//   the bindings' argument strings, standard containers as they grow;
// - the part of the stack below the caller's frame is zeroed after every call (core/api.js
//   calls wipeFreeStack), which clears the frames of the finished call.
#include "boundary.hpp"

#include <emscripten/stack.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

extern "C" {

void* emscripten_builtin_malloc(std::size_t size);
void emscripten_builtin_free(void* block);

// Replaces the allocator's own free (a weak symbol) for the whole module, the JavaScript
// side's _free included.
void free(void* block) {
  if (block == nullptr) return;
  quillory::secure_zero(block, malloc_usable_size(block));
  emscripten_builtin_free(block);
}

// A moving realloc would release the old block unwiped, so it always moves through free.
void* realloc(void* block, std::size_t size) {
  if (block == nullptr) return emscripten_builtin_malloc(size);
  if (size == 0) {
    free(block);
    return nullptr;
  }
  const std::size_t usable = malloc_usable_size(block);
  if (size <= usable) return block;
  void* moved = emscripten_builtin_malloc(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, usable);
  free(block);
  return moved;
}

}  // extern "C"

namespace quillory::wasm {

namespace {

// Zeroes the unused stack: everything below this function's own frame.
void wipe_free_stack() {
  const std::uintptr_t end = emscripten_stack_get_end();
  const std::uintptr_t current = emscripten_stack_get_current();
  if (current > end) secure_zero(reinterpret_cast<void*>(end), current - end);
}

void copy_into(const val& bytes, std::uint8_t* out, std::size_t size) {
  memory_view(out, size).call<void>("set", bytes);
}

// The bytes of a secret argument as a Uint8Array, and whether it is a temporary to wipe.
std::pair<val, bool> secret_bytes_of(const val& value) {
  if (value.isString()) {
    return {val::global("TextEncoder").new_().call<val>("encode", value), true};
  }
  if (!value.instanceof (val::global("Uint8Array"))) {
    // A caller's mistake (never the interface's), thrown at once rather than read as empty;
    // the module's face (core/api.js) answers it as a failure envelope.
    val::global("TypeError").new_(val("a secret must be a string or a Uint8Array")).throw_();
  }
  return {value, false};
}

}  // namespace

SecretString secret_text_arg(const val& value) {
  auto [bytes, temporary] = secret_bytes_of(value);
  const auto size = bytes["length"].as<std::size_t>();
  SecretString text(std::string(size, '\0'));
  copy_into(bytes, reinterpret_cast<std::uint8_t*>(text.mutable_str().data()), size);
  if (temporary) bytes.call<void>("fill", 0);
  return text;
}

SecretBytes secret_bytes_arg(const val& value) {
  auto [bytes, temporary] = secret_bytes_of(value);
  const auto size = bytes["length"].as<std::size_t>();
  SecretBytes out(size);
  copy_into(bytes, out.data(), size);
  if (temporary) bytes.call<void>("fill", 0);
  return out;
}

}  // namespace quillory::wasm

EMSCRIPTEN_BINDINGS(quillory_boundary) {
  emscripten::function("wipeFreeStack", &quillory::wasm::wipe_free_stack);
}
