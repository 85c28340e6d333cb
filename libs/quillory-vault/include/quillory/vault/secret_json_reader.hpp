#pragma once

#include <string_view>

#include "quillory/result.hpp"
#include "quillory/vault/secret_json.hpp"

namespace quillory::vault {

// Reads JSON text (RFC 8259) that holds secrets, such as decrypted vault data or a key record,
// into a Json value. Unlike a general parser it keeps no token text of its own: strings go
// straight into the wiping Json storage, and numbers are read in place from `text`. A failure
// names the byte offset and the rule broken, never any of the text. Objects with a repeated
// key and nesting deeper than 64 levels are refused.
Result<Json> read_secret_json(std::string_view text);

}  // namespace quillory::vault
