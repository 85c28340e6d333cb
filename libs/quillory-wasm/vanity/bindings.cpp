// The phrase search of the custom-address worker. One session per module instance: the
// compiled prefix, the entropy counter and the last match. Every export answers the boundary's
// envelope (boundary.hpp) and none throws; secrets are wiped by `vanity_clear` and by every
// candidate that does not match.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <memory>
#include <optional>
#include <string>

#include "boundary.hpp"
#include "quillory/vanity/key_document.hpp"
#include "quillory/vanity/mnemonic_search.hpp"
#include "quillory/vanity/prefix.hpp"

namespace {

using emscripten::val;
using namespace quillory;
using quillory::wasm::failure;
using quillory::wasm::success;

constexpr std::string_view kInvalidState = "Invalid mnemonic search state.";

struct Session {
  std::optional<vanity::PrefixMasks> masks;
  std::unique_ptr<vanity::MnemonicSearch> search;
  bool matched = false;
};

Session& session() {
  static Session s;
  return s;
}

val vanity_clear_js() {
  if (session().search) session().search->clear();
  session().search.reset();
  session().matched = false;
  return success(val(true));
}

val vanity_set_prefix_js(const std::string& prefix, bool insensitive) {
  auto masks = vanity::compile_prefix(prefix, insensitive);
  if (!masks.ok()) return failure(masks.message());
  vanity_clear_js();
  session().masks = *masks;
  val words = val::array();
  for (auto w : masks->words) words.call<void>("push", w);
  return success(words);
}

val vanity_expected_attempts_js(const std::string& prefix, bool insensitive) {
  auto attempts = vanity::expected_vanity_attempts(prefix, insensitive);
  return success(attempts ? val(*attempts) : val::null());
}

val vanity_lanes_js() {
  const auto& kernel = vanity::best_pbkdf2_kernel();
  val out = val::object();
  out.set("name", std::string(kernel.name));
  out.set("lanes", static_cast<double>(kernel.lanes));
  return success(out);
}

val vanity_mnemonic_start_js(const val& entropy) {
  if (!session().masks) return failure(std::string(kInvalidState));
  const auto bytes = wasm::secret_bytes_arg(entropy, "the entropy");
  if (!bytes) return failure(bytes.message());
  if (bytes->size() != 32) return failure("Mnemonic search entropy must be 32 bytes.");
  vanity::Entropy start{};
  std::copy_n(bytes->data(), 32, start.begin());
  session().search =
      std::make_unique<vanity::MnemonicSearch>(*session().masks, vanity::best_pbkdf2_kernel());
  session().search->start(start);
  secure_zero(start.data(), start.size());
  session().matched = false;
  return success(val(true));
}

// Tests up to `limit` candidates (one vector's lanes at most): {status, tested}.
val vanity_mnemonic_batch_js(double limit) {
  if (!session().search || !(limit >= 1)) return failure(std::string(kInvalidState));
  auto batch = session().search->batch(static_cast<std::size_t>(std::min(limit, 1024.0)));
  if (batch.status == vanity::BatchStatus::failed) return failure(std::string(kInvalidState));
  session().matched = batch.status == vanity::BatchStatus::match;
  val out = val::object();
  out.set("status", static_cast<int>(batch.status));
  out.set("tested", static_cast<double>(batch.tested));
  return success(out);
}

// The last match, re-derived by the wallet's own path: {pkh, keyDocument (bytes)}.
val vanity_mnemonic_verify_js() {
  auto& s = session();
  if (!s.search || !s.matched) return failure(std::string(vanity::kVerificationFailedMessage));
  auto verified =
      vanity::verify_mnemonic_match(s.search->match_entropy(), *s.masks, s.search->match_address());
  if (!verified.ok()) return failure(verified.message());
  const std::string& doc = verified->key_document.str();
  val out = val::object();
  out.set("pkh", verified->pkh);
  out.set("keyDocument",
          wasm::bytes_value({reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size()}));
  return success(out);
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillory_vanity) {
  emscripten::function("vanity_set_prefix", &vanity_set_prefix_js);
  emscripten::function("vanity_expected_attempts", &vanity_expected_attempts_js);
  emscripten::function("vanity_lanes", &vanity_lanes_js);
  emscripten::function("vanity_mnemonic_start", &vanity_mnemonic_start_js);
  emscripten::function("vanity_mnemonic_batch", &vanity_mnemonic_batch_js);
  emscripten::function("vanity_mnemonic_verify", &vanity_mnemonic_verify_js);
  emscripten::function("vanity_clear", &vanity_clear_js);
}
