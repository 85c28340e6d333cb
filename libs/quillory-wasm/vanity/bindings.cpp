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
#include "quillory/vanity/gpu_feed.hpp"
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
  std::unique_ptr<vanity::MnemonicGpuFeed> gpu;
  bool matched = false;
};

Session& session() {
  static Session s;
  return s;
}

val vanity_clear_js() {
  if (session().search) session().search->clear();
  session().search.reset();
  session().gpu.reset();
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

template <typename Words>
val words_value(const Words& words) {
  val out = val::array();
  for (auto w : words) out.call<void>("push", w);
  return out;
}

std::optional<vanity::Entropy> entropy_arg(const val& entropy, std::string& error) {
  const auto bytes = wasm::secret_bytes_arg(entropy, "the entropy");
  if (!bytes) {
    error = bytes.message();
    return std::nullopt;
  }
  if (bytes->size() != 32) {
    error = "Mnemonic search entropy must be 32 bytes.";
    return std::nullopt;
  }
  vanity::Entropy out{};
  std::copy_n(bytes->data(), 32, out.begin());
  return out;
}

// Starts the GPU phrase search at 32 bytes of entropy: the CPU feeds the GPU key blocks.
val vanity_mnemonic_gpu_start_js(const val& entropy) {
  if (!session().masks) return failure(std::string(kInvalidState));
  std::string error;
  auto start = entropy_arg(entropy, error);
  if (!start) return failure(error);
  session().gpu = std::make_unique<vanity::MnemonicGpuFeed>(*session().masks);
  session().gpu->start(*start);
  secure_zero(start->data(), start->size());
  return success(val(true));
}

// The next `count` candidates' HMAC key blocks (128 bytes each; secret, the caller wipes them):
// {prepared, blocks}. prepared is 0 once the entropy range is exhausted.
val vanity_mnemonic_gpu_prepare_js(double count) {
  if (!session().gpu) return failure(std::string(kInvalidState));
  if (!(count >= 1 && count <= static_cast<double>(vanity::kGpuMaxLanes)))
    return failure("Invalid mnemonic batch size.");
  const auto lanes = static_cast<std::size_t>(count);
  SecretBytes blocks(lanes * vanity::kGpuKeyBlockBytes);
  auto prepared = session().gpu->prepare(lanes, blocks.span());
  if (!prepared.ok()) return failure(prepared.message());
  val out = val::object();
  out.set("prepared", static_cast<double>(*prepared));
  out.set("blocks", wasm::bytes_value(blocks.view().first(*prepared * vanity::kGpuKeyBlockBytes)));
  return success(out);
}

// The CPU's address and digest words of a lane's candidate from the last prepare.
val vanity_mnemonic_gpu_reference_js(double lane) {
  if (!session().gpu || !(lane >= 0)) return failure(std::string(kInvalidState));
  auto reference = session().gpu->reference(static_cast<std::size_t>(lane));
  if (!reference.ok()) return failure(reference.message());
  val out = val::object();
  out.set("pkh", reference->address);
  out.set("digest", words_value(reference->digest));
  return success(out);
}

// A lane's match recomputed by the wallet's own import: {pkh, keyDocument, digest}.
val vanity_mnemonic_gpu_verify_js(double lane) {
  if (!session().gpu || !(lane >= 0)) return failure(std::string(kInvalidState));
  auto verified = session().gpu->verify(static_cast<std::size_t>(lane));
  if (!verified.ok()) return failure(verified.message());
  const std::string& doc = verified->match.key_document.str();
  val out = val::object();
  out.set("pkh", verified->match.pkh);
  out.set("keyDocument",
          wasm::bytes_value({reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size()}));
  out.set("digest", words_value(verified->digest));
  return success(out);
}

// The point walk's candidate (seed + offset)·G: {point (24 words), digest (10 words)}.
val vanity_point_candidate_js(const val& seed, double offset) {
  const auto bytes = wasm::secret_bytes_arg(seed, "the seed");
  if (!bytes) return failure(bytes.message());
  if (bytes->size() != 32 || !(offset >= 0 && offset <= 4294967295.0))
    return failure("Invalid starting key.");
  auto reference = vanity::point_candidate(std::span<const std::uint8_t, 32>(bytes->data(), 32),
                                           static_cast<std::uint32_t>(offset));
  if (!reference.ok()) return failure(reference.message());
  val out = val::object();
  out.set("point", words_value(reference->point));
  out.set("digest", words_value(reference->digest));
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
  emscripten::function("vanity_mnemonic_gpu_start", &vanity_mnemonic_gpu_start_js);
  emscripten::function("vanity_mnemonic_gpu_prepare", &vanity_mnemonic_gpu_prepare_js);
  emscripten::function("vanity_mnemonic_gpu_reference", &vanity_mnemonic_gpu_reference_js);
  emscripten::function("vanity_mnemonic_gpu_verify", &vanity_mnemonic_gpu_verify_js);
  emscripten::function("vanity_point_candidate", &vanity_point_candidate_js);
  emscripten::function("vanity_clear", &vanity_clear_js);
}
