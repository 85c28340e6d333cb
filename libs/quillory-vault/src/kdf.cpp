/*
 * Turns a record's KDF settings into checked Argon2id parameters and derives the 32-byte
 * key-encryption key from a password with them. validate_kdf rejects any type but Argon2id, then
 * any value beyond the 32-bit range, then values outside Argon2's own limits. derive_kek always
 * validates first, so a bad record fails before any Argon2 work.
 */
#include "quillory/vault/kdf.hpp"

#include <limits>

#include "crypto.hpp"

namespace quillory::vault {

namespace {

constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kMaxLanes = 0xFFFFFF;
constexpr std::uint64_t kMinMemoryPerLane = 8;

Status check_argon2_rules(std::uint64_t m, std::uint64_t t, std::uint64_t p) {
  // Memory must cover at least kMinMemoryPerLane per lane: with p = 4, m must be 32 or more. This
  // test runs first, so p = 0 with m = 4 reports memory, not threads.
  if (m < kMinMemoryPerLane || m < kMinMemoryPerLane * p) {
    return fail("argon2 params: memory cost is too small");
  }
  if (t < 1) return fail("argon2 params: time cost is too small");
  if (p < 1) return fail("argon2 params: not enough threads");
  if (p > kMaxLanes) return fail("argon2 params: too many threads");
  return {};
}

}  // namespace

Result<KdfParams> validate_kdf(const KDFExtern& kdf) {
  if (kdf.kdf_type != KdfType::Argon2id) return fail("unsupported KDF type");
  // The 64-bit fields are range-checked before the narrowing casts below; m = 4294967296 would
  // otherwise become 0.
  if (kdf.m > kU32Max) return fail("argon2 mem cost is too large");
  if (kdf.t > kU32Max) return fail("argon2 time cost is too large");
  if (kdf.p > kU32Max) return fail("argon2 lanes count is too large");
  QUILLORY_TRY(check_argon2_rules(kdf.m, kdf.t, kdf.p));
  return KdfParams{static_cast<std::uint32_t>(kdf.m), static_cast<std::uint32_t>(kdf.t),
                   static_cast<std::uint32_t>(kdf.p)};
}

Result<SecretBytes> derive_kek(const SecretString& password, std::span<const std::uint8_t> salt,
                               const KDFExtern& kdf) {
  auto params = validate_kdf(kdf);
  if (!params) return params.error();
  const auto& text = password.str();
  auto kek = crypto::argon2id({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                              salt, params->m, params->t, params->p, crypto::kKeyBytes);
  if (!kek) return fail("failed to derive KEK: " + kek.message());
  return kek;
}

}  // namespace quillory::vault
