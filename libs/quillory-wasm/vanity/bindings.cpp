// The phrase search of the custom-address worker. One session per module instance: the
// compiled prefix, the entropy counter and the last match. Every export answers the boundary's
// envelope (boundary.hpp) and none throws; secrets are wiped by `vanity_clear` and by every
// candidate that does not match.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "boundary.hpp"
#include "quillory/vanity/gpu_feed.hpp"
#include "quillory/vanity/key_document.hpp"
#include "quillory/vanity/mnemonic_search.hpp"
#include "quillory/vanity/point_search.hpp"
#include "quillory/vanity/prefix.hpp"

namespace {

using emscripten::val;
using namespace quillory;
using quillory::wasm::failure;
using quillory::wasm::success;

// Every precondition failure of the mnemonic search (no prefix, no search, a bad limit, a failed
// batch) answers with this one text, so the caller cannot tell them apart by the message.
constexpr std::string_view kInvalidState = "Invalid mnemonic search state.";

// The state behind every export. masks is set only by vanity_set_prefix and survives vanity_clear,
// while each of the three searches is created by its own start or reset export and dropped by
// vanity_clear.
struct Session {
  std::optional<vanity::PrefixMasks> masks;
  std::unique_ptr<vanity::MnemonicSearch> search;
  std::unique_ptr<vanity::MnemonicGpuFeed> gpu;
  std::unique_ptr<vanity::PointSearch> points;
  // Set by each mnemonic batch and read by vanity_mnemonic_verify; the GPU feed and the point walk
  // never touch it.
  bool matched = false;
};

// A function-local static, so the single session is built on first use and lives as long as the
// module instance.
Session& session() {
  static Session s;
  return s;
}

// The phrase search clears itself before its pointer is dropped, while the GPU feed and the point
// walk are only released. The compiled prefix stays, so a new start can follow without setting it
// again.
val vanity_clear_js() {
  if (session().search) session().search->clear();
  session().search.reset();
  session().gpu.reset();
  session().points.reset();
  session().matched = false;
  return success(val(true));
}

// The prefix is compiled before anything is cleared, so a prefix that fails to compile leaves the
// previous session, searches included, untouched.
val vanity_set_prefix_js(const std::string& prefix, bool insensitive) {
  auto masks = vanity::compile_prefix(prefix, insensitive);
  if (!masks.ok()) return failure(masks.message());
  // Any running search was built over the old masks, so all three are dropped before the new masks
  // are stored.
  vanity_clear_js();
  session().masks = *masks;
  val words = val::array();
  for (auto w : masks->words) words.call<void>("push", w);
  return success(words);
}

// Needs no session; a null payload stands for the case where the core gives no estimate.
val vanity_expected_attempts_js(const std::string& prefix, bool insensitive) {
  auto attempts = vanity::expected_vanity_attempts(prefix, insensitive);
  return success(attempts ? val(*attempts) : val::null());
}

// Reports the kernel that vanity_mnemonic_start also picks, with its lane count sent as a JS
// number.
val vanity_lanes_js() {
  const auto& kernel = vanity::best_pbkdf2_kernel();
  val out = val::object();
  out.set("name", std::string(kernel.name));
  out.set("lanes", static_cast<double>(kernel.lanes));
  return success(out);
}

// Needs vanity_set_prefix first; on any failure here the previous phrase search, if any, stays in
// place.
val vanity_mnemonic_start_js(const val& entropy) {
  if (!session().masks) return failure(std::string(kInvalidState));
  const auto bytes = wasm::secret_bytes_arg(entropy, "the entropy");
  if (!bytes) return failure(bytes.message());
  if (bytes->size() != 32) return failure("Mnemonic search entropy must be 32 bytes.");
  // The entropy is copied into a fixed-size local so it can be wiped right after the search has
  // started from it.
  vanity::Entropy start{};
  std::copy_n(bytes->data(), 32, start.begin());
  session().search =
      std::make_unique<vanity::MnemonicSearch>(*session().masks, vanity::best_pbkdf2_kernel());
  session().search->start(start);
  secure_zero(start.data(), start.size());
  // A new search has no match yet, so an earlier match can no longer be verified.
  session().matched = false;
  return success(val(true));
}

// Tests up to `limit` candidates (one vector's lanes at most): {status, tested}.
val vanity_mnemonic_batch_js(double limit) {
  // The negated test also rejects NaN, which fails every comparison. Fractions are truncated, so
  // 1.9 tests at most one candidate.
  if (!session().search || !(limit >= 1)) return failure(std::string(kInvalidState));
  // Larger limits are capped: a limit of 5000 asks the search for 1024.
  auto batch = session().search->batch(static_cast<std::size_t>(std::min(limit, 1024.0)));
  if (batch.status == vanity::BatchStatus::failed) return failure(std::string(kInvalidState));
  // Rewritten by every batch, so a match must be verified before the next batch call, which would
  // otherwise clear it.
  session().matched = batch.status == vanity::BatchStatus::match;
  val out = val::object();
  out.set("status", static_cast<int>(batch.status));
  out.set("tested", static_cast<double>(batch.tested));
  return success(out);
}

// The last match, re-derived by the wallet's own path: {pkh, keyDocument (bytes)}.
val vanity_mnemonic_verify_js() {
  auto& s = session();
  // Without a match from the latest batch there is nothing to verify, and the answer is the same
  // text as a failed re-derivation.
  if (!s.search || !s.matched) return failure(std::string(vanity::kVerificationFailedMessage));
  // The match is recomputed from its entropy and checked against the masks and the address the
  // search found; only a result that passes is returned.
  auto verified =
      vanity::verify_mnemonic_match(s.search->match_entropy(), *s.masks, s.search->match_address());
  if (!verified.ok()) return failure(verified.message());
  // The key document's text goes to the page as raw bytes, not as a JS string.
  const std::string& doc = verified->key_document.str();
  val out = val::object();
  out.set("pkh", verified->pkh);
  out.set("keyDocument",
          wasm::bytes_value({reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size()}));
  return success(out);
}

// Pushes each element in order into a new JS array; used for the digest and point word arrays.
template <typename Words>
val words_value(const Words& words) {
  val out = val::array();
  for (auto w : words) out.call<void>("push", w);
  return out;
}

// Makes the same checks as vanity_mnemonic_start but puts the error text in the out-parameter. The
// returned entropy is secret, and the caller wipes it.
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
  // Like the CPU start, needs a compiled prefix; a failed entropy argument leaves any previous GPU
  // feed in place.
  if (!session().masks) return failure(std::string(kInvalidState));
  std::string error;
  auto start = entropy_arg(entropy, error);
  if (!start) return failure(error);
  // Replaces any previous feed and touches neither the CPU phrase search nor the match flag.
  session().gpu = std::make_unique<vanity::MnemonicGpuFeed>(*session().masks);
  session().gpu->start(*start);
  secure_zero(start->data(), start->size());
  return success(val(true));
}

// The next `count` candidates' HMAC key blocks (128 bytes each; secret, the caller wipes them):
// {prepared, blocks}. prepared is 0 once the entropy range is exhausted.
val vanity_mnemonic_gpu_prepare_js(double count) {
  if (!session().gpu) return failure(std::string(kInvalidState));
  // Also rejects NaN. Fractional counts are truncated, so 2.7 prepares at most two lanes.
  if (!(count >= 1 && count <= static_cast<double>(vanity::kGpuMaxLanes)))
    return failure("Invalid mnemonic batch size.");
  const auto lanes = static_cast<std::size_t>(count);
  // Sized for every requested lane, though the feed may fill fewer.
  SecretBytes blocks(lanes * vanity::kGpuKeyBlockBytes);
  auto prepared = session().gpu->prepare(lanes, blocks.span());
  if (!prepared.ok()) return failure(prepared.message());
  val out = val::object();
  out.set("prepared", static_cast<double>(*prepared));
  // Only the filled part goes out: with 3 prepared lanes that is the first 3·kGpuKeyBlockBytes
  // bytes.
  out.set("blocks", wasm::bytes_value(blocks.view().first(*prepared * vanity::kGpuKeyBlockBytes)));
  return success(out);
}

// The CPU's address and digest words of a lane's candidate from the last prepare.
val vanity_mnemonic_gpu_reference_js(double lane) {
  // Only negatives and NaN are refused here; the upper bound, and whether the lane was prepared,
  // are left to the feed.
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
  // Same lane guard as the reference; the feed decides whether the lane holds a match.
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
  // Independent of the session: needs neither a compiled prefix nor a started walk.
  const auto bytes = wasm::secret_bytes_arg(seed, "the seed");
  if (!bytes) return failure(bytes.message());
  // The offset must fit in 32 bits. A fractional offset is truncated by the cast below, so 7.9
  // gives the candidate (seed + 7)·G.
  if (bytes->size() != 32 || !(offset >= 0 && offset <= 4294967295.0))
    return failure("Invalid starting key.");
  // The seed is passed as a fixed-size view of the argument's bytes, with no local copy to wipe.
  auto reference = vanity::point_candidate(std::span<const std::uint8_t, 32>(bytes->data(), 32),
                                           static_cast<std::uint32_t>(offset));
  if (!reference.ok()) return failure(reference.message());
  val out = val::object();
  out.set("point", words_value(reference->point));
  out.set("digest", words_value(reference->digest));
  return success(out);
}

// The private-key walks ("raw" and "extended"): lanes with starting keys, over the compiled
// prefix.
constexpr std::string_view kInvalidPointState = "Invalid private key search state.";

// The {pkh, keyDocument} shape shared by both private-key verifications.
val key_document_value(const vanity::VerifiedMatch& match) {
  const std::string& doc = match.key_document.str();
  val out = val::object();
  out.set("pkh", match.pkh);
  out.set("keyDocument",
          wasm::bytes_value({reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size()}));
  return out;
}

// Rejects NaN, fractions and values outside the closed range. whole_in(3.5, 0, 255) and
// whole_in(256, 0, 255) are false, while whole_in(256, 1, 256) is true.
bool whole_in(double value, double low, double high) {
  return value >= low && value <= high && value == std::floor(value);
}

// The name begins the size error, so "The seed" gives "The seed must be 32 bytes.". The returned
// bytes are secret, and the caller wipes them.
std::optional<vanity::Seed> seed_arg(const val& bytes_val, std::string_view name,
                                     std::string& error) {
  const auto bytes = wasm::secret_bytes_arg(bytes_val, name);
  if (!bytes) {
    error = bytes.message();
    return std::nullopt;
  }
  if (bytes->size() != 32) {
    error = std::string(name) + " must be 32 bytes.";
    return std::nullopt;
  }
  vanity::Seed out{};
  std::copy_n(bytes->data(), 32, out.begin());
  return out;
}

// Null until a reset succeeds, and null again after vanity_clear or vanity_set_prefix.
vanity::PointSearch* point_search() { return session().points.get(); }

// Clears the walk and sizes it for 1..256 lanes over the compiled prefix.
val vanity_reset_js(double lanes) {
  // The walk is built over the current masks, so a prefix must be set first.
  if (!session().masks) return failure(std::string(kInvalidPointState));
  auto search = std::make_unique<vanity::PointSearch>(*session().masks);
  // A lane count that is not a whole number in 1..256 is passed as 0, leaving its rejection to the
  // walk's reset.
  auto status = search->reset(whole_in(lanes, 1, 256) ? static_cast<std::size_t>(lanes) : 0);
  if (!status.ok()) return failure(status.message());
  // The new walk replaces the old one only once its reset has succeeded; a failed reset keeps the
  // previous walk.
  session().points = std::move(search);
  return success(val(true));
}

// true when the 32 bytes became the lane's starting key, false when they cannot be one.
val vanity_set_seed_js(double lane, const val& seed) {
  // Any lane in 0..255 passes here, whatever count the reset chose; the walk checks the lane
  // against its own size.
  if (!point_search() || !whole_in(lane, 0, 255)) return failure(std::string(kInvalidPointState));
  std::string error;
  auto bytes = seed_arg(seed, "The seed", error);
  if (!bytes) return failure(error);
  auto accepted = point_search()->set_seed(static_cast<std::size_t>(lane), *bytes);
  // Wiped before the result is looked at, so the seed is cleared on both the accepted and the
  // failed path.
  secure_zero(bytes->data(), bytes->size());
  if (!accepted.ok()) return failure(accepted.message());
  return success(val(*accepted));
}

// The shared guard of the per-candidate exports: a live walk, a whole lane in 0..255 and a whole
// offset that fits in 32 bits.
bool point_args_valid(double lane, double offset) {
  return point_search() && whole_in(lane, 0, 255) && whole_in(offset, 0, 4294967295.0);
}

// Candidate (lane, offset) on the CPU: {point (24 words), digest (10 words)}.
val vanity_reference_candidate_js(double lane, double offset) {
  if (!point_args_valid(lane, offset)) return failure(std::string(kInvalidPointState));
  auto reference =
      point_search()->reference(static_cast<std::size_t>(lane), static_cast<std::uint32_t>(offset));
  if (!reference.ok()) return failure(reference.message());
  val out = val::object();
  out.set("point", words_value(reference->point));
  out.set("digest", words_value(reference->digest));
  return success(out);
}

// Candidate (lane, offset) re-derived by the key import: {pkh, keyDocument} ("raw").
val vanity_verify_match_js(double lane, double offset) {
  // The raw key import recomputes the candidate, and a failure keeps the walk's own message.
  if (!point_args_valid(lane, offset)) return failure(std::string(kInvalidPointState));
  auto verified = point_search()->verify_raw(static_cast<std::size_t>(lane),
                                             static_cast<std::uint32_t>(offset));
  if (!verified.ok()) return failure(verified.message());
  return success(key_document_value(*verified));
}

// The same as an extended key at path m with the 32 bytes as chain code ("extended").
val vanity_verify_extended_match_js(double lane, double offset, const val& chain_code) {
  if (!point_args_valid(lane, offset)) return failure(std::string(kInvalidPointState));
  std::string error;
  auto code = seed_arg(chain_code, "The chain code", error);
  if (!code) return failure(error);
  auto verified = point_search()->verify_extended(static_cast<std::size_t>(lane),
                                                  static_cast<std::uint32_t>(offset), *code);
  // The chain code is wiped as soon as the walk has used it, before the result is checked.
  secure_zero(code->data(), code->size());
  if (!verified.ok()) return failure(verified.message());
  return success(key_document_value(*verified));
}

// Any failure of cpu_start is reported with the generic walk text, not with the walk's own
// message.
val vanity_cpu_start_js() {
  if (!point_search()) return failure(std::string(kInvalidPointState));
  auto status = point_search()->cpu_start();
  if (!status.ok()) return failure(std::string(kInvalidPointState));
  return success(val(true));
}

// Tests up to `limit` further candidates of lane 0: {status, tested}.
val vanity_cpu_batch_js(double limit) {
  if (!point_search() || !(limit >= 1)) return failure(std::string(kInvalidPointState));
  // A limit of 100000 asks the walk for 65536, while NaN and values below 1 were refused above.
  // Unlike the phrase batch, no match flag is kept here.
  auto batch = point_search()->cpu_batch(static_cast<std::size_t>(std::min(limit, 65536.0)));
  if (batch.status == vanity::BatchStatus::failed) return failure(std::string(kInvalidPointState));
  val out = val::object();
  out.set("status", static_cast<int>(batch.status));
  out.set("tested", static_cast<double>(batch.tested));
  return success(out);
}

// The count goes out as a double, which holds every whole number exactly up to 2^53.
val vanity_cpu_attempts_js() {
  if (!point_search()) return failure(std::string(kInvalidPointState));
  return success(val(static_cast<double>(point_search()->cpu_attempts())));
}

val vanity_cpu_match_offset_js() {
  if (!point_search()) return failure(std::string(kInvalidPointState));
  return success(val(static_cast<double>(point_search()->cpu_match_offset())));
}

}  // namespace

// Each export is registered under its C++ name without the _js suffix.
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
  emscripten::function("vanity_reset", &vanity_reset_js);
  emscripten::function("vanity_set_seed", &vanity_set_seed_js);
  emscripten::function("vanity_reference_candidate", &vanity_reference_candidate_js);
  emscripten::function("vanity_verify_match", &vanity_verify_match_js);
  emscripten::function("vanity_verify_extended_match", &vanity_verify_extended_match_js);
  emscripten::function("vanity_cpu_start", &vanity_cpu_start_js);
  emscripten::function("vanity_cpu_batch", &vanity_cpu_batch_js);
  emscripten::function("vanity_cpu_attempts", &vanity_cpu_attempts_js);
  emscripten::function("vanity_cpu_match_offset", &vanity_cpu_match_offset_js);
  emscripten::function("vanity_clear", &vanity_clear_js);
}
