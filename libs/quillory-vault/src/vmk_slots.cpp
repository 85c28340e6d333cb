/*
 * Keeps a process-wide map from numeric handles to key bytes, guarded by one mutex. `insert` hands
 * out the next handle. `copy` returns a clone, and `remove` drops the stored key.
 */
#include "quillory/vault/vmk_slots.hpp"

namespace quillory::vault {

VmkSlots& VmkSlots::global() {
  static VmkSlots slots;
  return slots;
}

std::uint32_t VmkSlots::insert(SecretBytes vmk) {
  std::lock_guard lock(mutex_);
  const std::uint32_t handle = next_handle_++;
  slots_.emplace(handle, std::move(vmk));
  return handle;
}

Result<SecretBytes> VmkSlots::copy(std::uint32_t handle) const {
  std::lock_guard lock(mutex_);
  const auto it = slots_.find(handle);
  if (it == slots_.end()) return fail(kSlotNotFound);
  // The caller gets its own clone, which stays valid after the slot is removed.
  return it->second.clone();
}

Status VmkSlots::remove(std::uint32_t handle) {
  std::lock_guard lock(mutex_);
  const auto it = slots_.find(handle);
  if (it == slots_.end()) return fail(kSlotNotFound);
  slots_.erase(it);  // the SecretBytes destructor wipes the key
  return {};
}

}  // namespace quillory::vault
