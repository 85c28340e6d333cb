#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "quillory/result.hpp"
#include "quillory/secret.hpp"

// Reading the chain wallet's "keys.export" file far enough to offer its phrases for import.
namespace quillory::keys {

inline constexpr std::size_t kKeyfileMaxEntries = 4096;

struct KeyfileSummary {
  std::vector<SecretString> seedphrases;
  std::size_t coil_pub_count = 0;
  std::size_t coil_prv_count = 0;
  std::size_t label_count = 0;
  std::size_t watch_count = 0;
  std::size_t entry_count = 0;
  std::vector<std::uint8_t> versions;  // distinct coil versions, in order of appearance

  SecretString to_json() const;
};

// Fails with "not a valid jammed noun", "keyfile too large" (a 4097th entry) or "no entries found
// (is this a keys.export file?)".
Result<KeyfileSummary> parse_wallet_keyfile(std::span<const std::uint8_t> bytes);

}  // namespace quillory::keys
