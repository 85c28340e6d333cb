#pragma once

#include <cstdint>
#include <span>

#include "quillory/result.hpp"
#include "quillory/secret.hpp"
#include "quillory/vault/record.hpp"

namespace quillory::vault {

inline constexpr std::size_t kSaltBytes = 32;

// Argon2id cost parameters that passed every check.
struct KdfParams {
  std::uint32_t m = 0;  // KiB
  std::uint32_t t = 0;
  std::uint32_t p = 0;
};

// What every new vault uses: 128 MiB, three passes, one lane.
inline constexpr KdfParams kDefaultKdfParams{131072, 3, 1};

// Checks a record's KDF settings: the type, the 32-bit range of each cost and Argon2's own
// parameter rules, each with its message.
Result<KdfParams> validate_kdf(const KDFExtern& kdf);

// KEK = Argon2id(password, salt) with the record's parameters, 32 bytes.
Result<SecretBytes> derive_kek(const SecretString& password, std::span<const std::uint8_t> salt,
                               const KDFExtern& kdf);

}  // namespace quillory::vault
