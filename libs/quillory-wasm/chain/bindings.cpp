// The chain model in WebAssembly: digest text helpers, byte atoms and noun views. Every export
// answers the boundary's one envelope (boundary.hpp) and none throws. The interface does not
// load this module yet, so it is built and tested but not shipped (ui/src/wasm/modules.ts); its
// timing loops live in the benchmark module (bench/wasm).
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <vector>

#include "boundary.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/goldilocks.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/inspect.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/tip5.hpp"

namespace {

using emscripten::val;
using namespace quillory::chain;
using quillory::Result;
using quillory::wasm::answer;
using quillory::wasm::bytes_of;
using quillory::wasm::bytes_value;
using quillory::wasm::failure;
using quillory::wasm::plain;
using quillory::wasm::success;

// Arguments arrive as JavaScript values and are checked here, so a wrong type is answered
// as a failure like any other rather than thrown by the bindings' conversion.
bool is_bytes(const val& value) {
  return value.instanceof
      (val::global("Uint8Array")) || val::global("Array").call<bool>("isArray", value);
}

bool is_text_list(const val& value) {
  if (!val::global("Array").call<bool>("isArray", value)) return false;
  const auto length = value["length"].as<unsigned>();
  for (unsigned i = 0; i < length; ++i) {
    if (!value[i].isString()) return false;
  }
  return true;
}

Result<std::string> limbs_b58(const std::vector<std::string>& limbs) {
  std::vector<uint64_t> values;
  for (const auto& text : limbs) {
    if (text.empty() || text.size() > 20 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
      return quillory::fail("invalid u64 limb");
    }
    values.push_back(std::stoull(text));
  }
  return tip5_limbs_b58(values);
}

val tip5_limbs_b58_js(const val& limbs) {
  if (!is_text_list(limbs)) return failure("expected a list of limb texts");
  return plain(limbs_b58(emscripten::vecFromJSArray<std::string>(limbs)));
}

val hash_b58_to_limbs_js(const val& text) {
  if (!text.isString()) return failure("expected a digest text");
  return answer(hash_b58_to_limbs(text.as<std::string>()), [](const Digest& digest) {
    val out = val::array();
    for (uint64_t limb : digest.limbs) out.call<void>("push", std::to_string(limb));
    return out;
  });
}

val jam_byte_atom_js(const val& bytes) {
  if (!is_bytes(bytes)) return failure("expected bytes");
  return success(bytes_value(jam_byte_atom(bytes_of(bytes))));
}

val cue_byte_atom_js(const val& bytes) {
  if (!is_bytes(bytes)) return failure("expected bytes");
  return answer(cue_byte_atom(bytes_of(bytes)),
                [](const std::vector<std::uint8_t>& atom) { return bytes_value(atom); });
}

val inspect_noun_js(const val& bytes) {
  if (!is_bytes(bytes)) return failure("expected bytes");
  return answer(inspect_noun(bytes_of(bytes)), [](const auto& view) { return val(view.dump()); });
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillory_chain) {
  emscripten::function("tip5_limbs_b58", &tip5_limbs_b58_js);
  emscripten::function("hash_b58_to_limbs", &hash_b58_to_limbs_js);
  emscripten::function("jam_byte_atom", &jam_byte_atom_js);
  emscripten::function("cue_byte_atom", &cue_byte_atom_js);
  emscripten::function("inspect_noun", &inspect_noun_js);
}
