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
  // Emscripten names the stack's bounds only as addresses, so there is no pointer to derive
  // this one from; the cast is the point of the function.
  if (current > end)
    secure_zero(reinterpret_cast<void*>(end),  // NOLINT(performance-no-int-to-ptr)
                current - end);
}

// The bytes of a secret argument as a Uint8Array, wiped after copying when made here.
struct SecretSource {
  val bytes;
  bool temporary = false;

  std::size_t size() const { return bytes["length"].as<std::size_t>(); }

  void copy_to(std::uint8_t* out) const {
    memory_view(out, size()).call<void>("set", bytes);
    if (temporary) bytes.call<void>("fill", 0);
  }
};

Result<SecretSource> secret_source(const val& value, std::string_view name) {
  if (value.isString()) {
    return SecretSource{val::global("TextEncoder").new_().call<val>("encode", value), true};
  }
  // A caller's mistake (never the interface's), refused rather than read as empty.
  if (!value.instanceof (val::global("Uint8Array"))) {
    return fail(std::string(name) + " must be a string or a Uint8Array");
  }
  return SecretSource{value, false};
}

}  // namespace

Result<SecretString> secret_text_arg(const val& value, std::string_view name) {
  auto source = secret_source(value, name);
  if (!source) return source.error();
  SecretString text(std::string(source->size(), '\0'));
  source->copy_to(reinterpret_cast<std::uint8_t*>(text.mutable_str().data()));
  return text;
}

Result<SecretBytes> secret_bytes_arg(const val& value, std::string_view name) {
  auto source = secret_source(value, name);
  if (!source) return source.error();
  SecretBytes out(source->size());
  source->copy_to(out.data());
  return out;
}

}  // namespace quillory::wasm

EMSCRIPTEN_BINDINGS(quillory_boundary) {
  emscripten::function("wipeFreeStack", &quillory::wasm::wipe_free_stack);
}
