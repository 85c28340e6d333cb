#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "quillory/result.hpp"
#include "quillory/secret.hpp"

namespace quillory::vault {

// The unlocked vault master keys, addressed by handle. Handles start at 1 and are never
// reused; a removed slot's key is wiped. The mutex is held only while a slot is read or
// changed, never across a key derivation.
class VmkSlots {
 public:
  // The table the vault operations use, one per process.
  static VmkSlots& global();

  std::uint32_t insert(SecretBytes vmk);
  // A copy of the key for one operation; "vmk slot not found" for an unknown handle.
  Result<SecretBytes> copy(std::uint32_t handle) const;
  Status remove(std::uint32_t handle);

 private:
  mutable std::mutex mutex_;
  std::uint32_t next_handle_ = 1;
  std::map<std::uint32_t, SecretBytes> slots_;
};

inline constexpr const char* kSlotNotFound = "vmk slot not found";

}  // namespace quillory::vault
