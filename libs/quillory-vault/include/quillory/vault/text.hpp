#pragma once

#include <string_view>

#include "quillory/vault/secret_json.hpp"

namespace quillory::vault {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view text);

// Compact JSON text. Never throws: text reaching a Json value has been checked as UTF-8
// already, so the replacement rule for bad bytes is only a last line of defence.
SecretText dump_json(const Json& value);

}  // namespace quillory::vault
