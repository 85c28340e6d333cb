// The chain model in WebAssembly: digest text helpers, byte atoms and noun views for the
// interface, and timing loops that measure the hot paths under a JavaScript engine.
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
using quillory::wasm::bytes_of;
using quillory::wasm::bytes_value;

[[noreturn]] void throw_message(const std::string& message) {
  val::global("Error").new_(message).throw_();
  __builtin_unreachable();
}

std::string limbs_b58(const val& limbs) {
  std::vector<uint64_t> values;
  for (const auto& text : emscripten::vecFromJSArray<std::string>(limbs)) {
    if (text.empty() || text.size() > 20 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
      throw_message("invalid u64 limb");
    }
    values.push_back(std::stoull(text));
  }
  auto out = tip5_limbs_b58(values);
  if (!out) throw_message(out.message());
  return *out;
}

val b58_to_limbs(const std::string& text) {
  auto digest = hash_b58_to_limbs(text);
  if (!digest) throw_message(digest.message());
  val out = val::array();
  for (uint64_t limb : digest->limbs) out.call<void>("push", std::to_string(limb));
  return out;
}

val jam_byte_atom_js(const val& bytes) { return bytes_value(jam_byte_atom(bytes_of(bytes))); }

val cue_byte_atom_js(const val& bytes) {
  auto out = cue_byte_atom(bytes_of(bytes));
  if (!out) throw_message(out.message());
  return bytes_value(*out);
}

std::string inspect_noun_js(const val& bytes) {
  auto view = inspect_noun(bytes_of(bytes));
  if (!view) throw_message(view.message());
  return view->dump();
}

// Timing loops: each returns a value derived from the work so nothing is optimised away.
double bench_permutations(int count) {
  Tip5State state{};
  for (std::size_t i = 0; i < 16; ++i) state[i] = gl::montify(i + 1);
  for (int i = 0; i < count; ++i) tip5_permute(state);
  return static_cast<double>(state[0] >> 12);
}

double bench_hash_varlen(int elements, int count) {
  std::vector<uint64_t> input(static_cast<std::size_t>(elements));
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = i * 0x9e3779b97f4a7c15ULL % gl::kP;
  uint64_t acc = 0;
  for (int i = 0; i < count; ++i) acc ^= hash_varlen(input).limbs[0];
  return static_cast<double>(acc >> 12);
}

double bench_cue_jam(const val& jam_bytes, int count) {
  const auto bytes = bytes_of(jam_bytes);
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) {
    Arena arena;
    auto noun = cue(arena, bytes);
    if (!noun) throw_message(noun.message());
    total += jam(arena, *noun).size();
  }
  return static_cast<double>(total);
}

// The id of a transaction of `spends` spends, each a copy of the given version-1 raw
// transaction's first spend under its own name.
double bench_transaction_id(const val& raw_tx_jam, int spends, int count) {
  Arena arena;
  auto noun = cue(arena, bytes_of(raw_tx_jam));
  if (!noun) throw_message(noun.message());
  auto tx = decode_raw_tx_v1(arena, *noun);
  if (!tx) throw_message(tx.message());
  std::vector<SpendEntry> entries;
  for (int i = 0; i < spends; ++i) {
    SpendEntry entry = tx->spends.items[0];
    entry.name.last.limbs[0] = static_cast<uint64_t>(i);
    entries.push_back(entry);
  }
  auto built = make_spends(arena, std::move(entries));
  if (!built) throw_message(built.message());
  uint64_t acc = 0;
  for (int i = 0; i < count; ++i) acc ^= transaction_id(arena, *built).limbs[0];
  return static_cast<double>(acc >> 12);
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillory_chain) {
  emscripten::function("tip5LimbsB58", &limbs_b58);
  emscripten::function("hashB58ToLimbs", &b58_to_limbs);
  emscripten::function("jamByteAtom", &jam_byte_atom_js);
  emscripten::function("cueByteAtom", &cue_byte_atom_js);
  emscripten::function("inspectNoun", &inspect_noun_js);
  emscripten::function("benchPermutations", &bench_permutations);
  emscripten::function("benchHashVarlen", &bench_hash_varlen);
  emscripten::function("benchCueJam", &bench_cue_jam);
  emscripten::function("benchTransactionId", &bench_transaction_id);
}
