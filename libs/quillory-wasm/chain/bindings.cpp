// The chain model in WebAssembly: digest text helpers, byte atoms and noun views for the
// interface, and timing loops that measure the hot paths under a JavaScript engine. Every export
// answers the boundary's one envelope (boundary.hpp) and none throws.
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

// Timing loops: each answers a value derived from the work so nothing is optimised away.
val bench_permutations(int count) {
  Tip5State state{};
  for (std::size_t i = 0; i < 16; ++i) state[i] = gl::montify(i + 1);
  for (int i = 0; i < count; ++i) tip5_permute(state);
  return success(val(static_cast<double>(state[0] >> 12)));
}

val bench_hash_varlen(int elements, int count) {
  std::vector<uint64_t> input(static_cast<std::size_t>(elements));
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = i * 0x9e3779b97f4a7c15ULL % gl::kP;
  uint64_t acc = 0;
  for (int i = 0; i < count; ++i) acc ^= hash_varlen(input).limbs[0];
  return success(val(static_cast<double>(acc >> 12)));
}

val bench_cue_jam(const val& jam_bytes, int count) {
  if (!is_bytes(jam_bytes)) return failure("expected bytes");
  const auto bytes = bytes_of(jam_bytes);
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) {
    Arena arena;
    auto noun = cue(arena, bytes);
    if (!noun) return failure(noun.message());
    total += jam(arena, *noun).size();
  }
  return success(val(static_cast<double>(total)));
}

// The id of a transaction of `spends` spends, each a copy of the given version-1 raw
// transaction's first spend under its own name.
val bench_transaction_id(const val& raw_tx_jam, int spends, int count) {
  if (!is_bytes(raw_tx_jam)) return failure("expected bytes");
  Arena arena;
  auto noun = cue(arena, bytes_of(raw_tx_jam));
  if (!noun) return failure(noun.message());
  auto tx = decode_raw_tx_v1(arena, *noun);
  if (!tx) return failure(tx.message());
  std::vector<SpendEntry> entries;
  for (int i = 0; i < spends; ++i) {
    SpendEntry entry = tx->spends.items[0];
    entry.name.last.limbs[0] = static_cast<uint64_t>(i);
    entries.push_back(entry);
  }
  auto built = make_spends(arena, std::move(entries));
  if (!built) return failure(built.message());
  uint64_t acc = 0;
  for (int i = 0; i < count; ++i) acc ^= transaction_id(arena, *built).limbs[0];
  return success(val(static_cast<double>(acc >> 12)));
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillory_chain) {
  emscripten::function("tip5_limbs_b58", &tip5_limbs_b58_js);
  emscripten::function("hash_b58_to_limbs", &hash_b58_to_limbs_js);
  emscripten::function("jam_byte_atom", &jam_byte_atom_js);
  emscripten::function("cue_byte_atom", &cue_byte_atom_js);
  emscripten::function("inspect_noun", &inspect_noun_js);
  emscripten::function("benchPermutations", &bench_permutations);
  emscripten::function("benchHashVarlen", &bench_hash_varlen);
  emscripten::function("benchCueJam", &bench_cue_jam);
  emscripten::function("benchTransactionId", &bench_transaction_id);
}
