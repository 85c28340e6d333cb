#include "quillory/vault/wallet_record.hpp"

namespace quillory::vault {

// The key layer (recovery phrases, zprv texts, Cheetah keys and addresses) is not part of this
// build yet; importing fails loudly rather than storing anything made up.
Result<Json> import_wallet_key(const SecretString& /*key_text*/) {
  return fail("key import is not available in this build: the key layer is missing");
}

}  // namespace quillory::vault
