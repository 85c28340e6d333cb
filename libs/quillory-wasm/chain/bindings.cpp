// The chain model in WebAssembly: digest text helpers, byte atoms, noun views, nouns as nested
// pairs, the lock operations a payment needs (a pkh primitive, its spend condition, the lock
// root and the first name of notes under it) and the named outputs of a raw transaction. Every
// export answers the boundary's one envelope (boundary.hpp) and none throws. The interface does
// not load this module yet, so it is built and tested but not shipped (ui/src/wasm/modules.ts);
// its timing loops live in the benchmark module (bench/wasm).
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <span>
#include <string>
#include <vector>

#include "boundary.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/goldilocks.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/inspect.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/nested_noun.hpp"
#include "quillory/chain/note_json.hpp"
#include "quillory/chain/outputs.hpp"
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

Result<nlohmann::json> parse_json_text(const val& text, const char* what) {
  if (!text.isString()) return quillory::fail(std::string("expected ") + what);
  auto parsed = nlohmann::json::parse(text.as<std::string>(), nullptr, false);
  if (parsed.is_discarded()) return quillory::fail(std::string("expected ") + what);
  return parsed;
}

val jam_nested_js(const val& text) {
  auto nested = parse_json_text(text, "a noun as nested pairs (JSON text)");
  if (!nested) return failure(nested.message());
  Arena arena;
  auto noun = noun_from_nested(arena, *nested);
  if (!noun) return failure(noun.message());
  return success(bytes_value(jam(arena, *noun)));
}

val cue_nested_js(const val& bytes) {
  if (!is_bytes(bytes)) return failure("expected bytes");
  Arena arena;
  auto noun = cue(arena, bytes_of(bytes));
  if (!noun) return failure(noun.message());
  return answer(nested_from_noun(arena, *noun),
                [](const nlohmann::json& nested) { return val(nested.dump()); });
}

// A spend condition given as JSON text, read and checked by the chain's own reader.
Result<SpendCondition> condition_arg(Arena& arena, const val& text) {
  auto parsed = parse_json_text(text, "a spend condition (JSON text)");
  if (!parsed) return parsed.error();
  return condition_from_json(arena, *parsed);
}

val pkh_primitive_js(const val& m, const val& hashes) {
  if (!m.isNumber() || !is_text_list(hashes)) return failure("expected a threshold and addresses");
  const double threshold = m.as<double>();
  if (threshold < 1 || threshold > 1e9 ||
      threshold != static_cast<double>(static_cast<int>(threshold))) {
    return failure("invalid PKH threshold");
  }
  const nlohmann::json primitive = {{"pkh",
                                     {{"m", static_cast<int>(threshold)},
                                      {"h", emscripten::vecFromJSArray<std::string>(hashes)}}}};
  Arena arena;
  auto condition = condition_from_json(arena, nlohmann::json::array({primitive}));
  if (!condition) return failure(condition.message());
  return success(val(condition_to_json(*condition)[0].dump()));
}

val spend_condition_js(const val& primitives) {
  Arena arena;
  auto condition = condition_arg(arena, primitives);
  if (!condition) return failure(condition.message());
  return success(val(condition_to_json(*condition).dump()));
}

// The lock whose one spend condition is `condition`.
Result<Digest> one_condition_root(const val& condition_text) {
  Arena arena;
  auto condition = condition_arg(arena, condition_text);
  if (!condition) return condition.error();
  auto lock = make_lock({std::move(*condition)});
  if (!lock) return lock.error();
  return lock_root(*lock);
}

val lock_root_js(const val& condition) {
  return answer(one_condition_root(condition),
                [](const Digest& root) { return val(to_b58(root)); });
}

val first_name_js(const val& condition) {
  return answer(one_condition_root(condition),
                [](const Digest& root) { return val(to_b58(first_name(root))); });
}

// A note-data key is a text atom: its bytes little-endian, trailing zero bytes not part of it.
std::string key_text(uint64_t key) {
  std::string text;
  for (; key != 0; key >>= 8) text.push_back(static_cast<char>(key & 0xff));
  return text;
}

Result<nlohmann::json> output_json(const Arena& arena, const NamedOutput& output) {
  auto data = nlohmann::json::array();
  for (const auto& entry : output.merged.note_data) {
    auto value = nested_from_noun(arena, entry.value);
    if (!value) return value.error();
    data.push_back({key_text(entry.key), std::move(*value)});
  }
  // Amounts go as decimal text: JavaScript numbers are exact only below 2^53.
  return nlohmann::json{
      {"name", {{"first", to_b58(output.name.first)}, {"last", to_b58(output.name.last)}}},
      {"assets", std::to_string(output.merged.gift)},
      {"note_data", std::move(data)}};
}

// The notes a version-1 raw transaction creates, as JSON text.
Result<std::string> outputs_text(std::span<const std::uint8_t> jam) {
  Arena arena;
  auto noun = cue(arena, jam);
  if (!noun) return noun.error();
  auto tx = decode_raw_tx_v1(arena, *noun);
  if (!tx) return tx.error();
  auto outputs = nlohmann::json::array();
  for (const auto& output : named_outputs(arena, tx->spends)) {
    auto one = output_json(arena, output);
    if (!one) return one.error();
    outputs.push_back(std::move(*one));
  }
  return outputs.dump();
}

val tx_outputs_js(const val& bytes) {
  if (!is_bytes(bytes)) return failure("expected bytes");
  return answer(outputs_text(bytes_of(bytes)), [](const std::string& text) { return val(text); });
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillory_chain) {
  emscripten::function("tip5_limbs_b58", &tip5_limbs_b58_js);
  emscripten::function("hash_b58_to_limbs", &hash_b58_to_limbs_js);
  emscripten::function("jam_byte_atom", &jam_byte_atom_js);
  emscripten::function("cue_byte_atom", &cue_byte_atom_js);
  emscripten::function("inspect_noun", &inspect_noun_js);
  emscripten::function("jam_nested", &jam_nested_js);
  emscripten::function("cue_nested", &cue_nested_js);
  emscripten::function("pkh_primitive", &pkh_primitive_js);
  emscripten::function("spend_condition", &spend_condition_js);
  emscripten::function("lock_root", &lock_root_js);
  emscripten::function("first_name", &first_name_js);
  emscripten::function("tx_outputs", &tx_outputs_js);
}
