#pragma once

// The JavaScript boundary of the secret core, shared by its bindings.
//
// One failure envelope for every export of every module: a JavaScript object
// {ok: true, value} or {ok: false, error: message}, the interface's `Result` as it stands. No
// export throws. The secret core's raw exports (`raw_…`) build the envelope here; its JavaScript
// face (core/api.js) hands it on after the call has returned, so every C++ object of the call
// has been destroyed and its secrets wiped, and turns a mistake the bindings' own argument
// conversion throws into the same failure envelope.
//
// Secrets cross once and only from zeroing storage: secret arguments arrive as bytes copied
// straight into wiping buffers, and secret results leave as JavaScript values built directly
// over the wiping buffer that holds them, never through an intermediate C++ string.
//
// Reading an argument never throws: a JavaScript throw would unwind past the C++ frames without
// running their destructors, leaving a secret read before it unwiped. A binding reads all its
// secret arguments before any work and returns on the first refusal, so every buffer already
// filled is destroyed, and so zeroed, on the way out.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/result.hpp"
#include "quillory/secret.hpp"

namespace quillory::wasm {

using emscripten::val;

inline val success(const val& value) {
  val out = val::object();
  out.set("ok", true);
  out.set("value", value);
  return out;
}

inline val failure(const std::string& message) {
  val out = val::object();
  out.set("ok", false);
  out.set("error", message);
  return out;
}

// A view of module memory as a Uint8Array; valid only until the memory grows or is freed.
inline val memory_view(const std::uint8_t* data, std::size_t size) {
  return val(emscripten::typed_memory_view(size, data));
}

// Text from module memory as a JavaScript string, decoded in place.
inline val text_value(std::string_view text) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  return val::global("TextDecoder").new_().call<val>("decode", memory_view(data, text.size()));
}

// Bytes from module memory as a Uint8Array of their own.
inline val bytes_value(std::span<const std::uint8_t> bytes) {
  return memory_view(bytes.data(), bytes.size()).call<val>("slice");
}

// Public bytes from JavaScript (a Uint8Array or an array of numbers).
inline std::vector<std::uint8_t> bytes_of(const val& array) {
  return emscripten::convertJSArrayToNumberVector<std::uint8_t>(array);
}

// A secret from JavaScript: a Uint8Array, or a string whose UTF-8 bytes are made in a
// temporary array that is wiped once copied. The copy lands in a wiping buffer directly.
// Anything else is refused with a message naming the argument (`name`, e.g. "the password").
Result<SecretString> secret_text_arg(const val& value, std::string_view name);
Result<SecretBytes> secret_bytes_arg(const val& value, std::string_view name);

template <class T, class ToValue>
val answer(const Result<T>& result, ToValue&& to_value) {
  if (!result.ok()) return failure(result.message());
  return success(to_value(*result));
}

// A public value as it is.
template <class T>
val plain(const Result<T>& result) {
  return answer(result, [](const T& value) { return val(value); });
}

}  // namespace quillory::wasm
