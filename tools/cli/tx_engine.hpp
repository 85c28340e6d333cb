#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quillory/chain/cheetah/scalar.hpp"
#include "quillory/result.hpp"
#include "quillory/tx/notes.hpp"

// The transaction engine on the command line: planning, building, signing, merging and
// checking payments over provider note records and transaction files.
namespace quillory::cli {

// "plan", "build", "sign", "merge", "max" or "verify-draft" with its arguments; nullopt when
// the words name none of them.
std::optional<int> run_tx_engine(const std::vector<std::string>& args);

// "ADDRESS:NICKS" ("invalid recipient: TEXT").
Result<tx::Recipient> parse_recipient(const std::string& text);

// The key read from standard input and its address.
struct SigningKey {
  chain::cheetah::Scalar secret;
  std::string address;
};
Result<SigningKey> read_signing_key();

}  // namespace quillory::cli
