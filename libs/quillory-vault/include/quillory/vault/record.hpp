#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/result.hpp"
#include "quillory/vault/secret_json.hpp"

namespace quillory::vault {

enum class KdfType { Argon2id, Argon2d };

// How the key-encryption key is derived; the salt stays in its base64 text until an
// operation needs it, so that a malformed field fails only the operations that read it.
struct KDFExtern {
  KdfType kdf_type = KdfType::Argon2id;
  std::string salt;
  std::uint64_t m = 0;  // memory cost in KiB
  std::uint64_t t = 0;  // passes
  std::uint64_t p = 0;  // lanes
};

struct WrappedVmkExtern {
  std::string nonce;
  std::string ct;
  std::string tag;
};

struct VaultLogEntryExtern {
  std::uint64_t timestamp = 0;  // whole Unix seconds
  std::string operation;
};

// The stored vault record, exactly as persisted: kdf, wrappedVmk, log, data.
struct VaultExtern {
  KDFExtern kdf;
  WrappedVmkExtern wrapped_vmk;
  std::vector<VaultLogEntryExtern> log;
  std::string data;
};

// "failed to deserialize vault: " + the reason when the value lacks the record's shape.
Result<VaultExtern> vault_from_json(const Json& value);
Result<VaultExtern> parse_vault(std::string_view text);

Json to_json(const VaultExtern& vault);
Json log_to_json(const std::vector<VaultLogEntryExtern>& log);

// Appends one audit entry stamped with the current time.
void append_log(VaultExtern& vault, std::string_view operation);

}  // namespace quillory::vault
