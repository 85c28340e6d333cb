// quillory-cli verify: checks .sig files the way the chain's wallet does.
#include <iostream>

#include "command_group.hpp"
#include "key_io.hpp"
#include "quillory/keys/message_signing.hpp"

namespace quillory::cli {
namespace {

namespace cheetah = chain::cheetah;

constexpr std::size_t kMaxSigFileBytes = 1 << 16;

constexpr const char* kVerifyUsage =
    "quillory-cli verify message --key POINT_TEXT --sig FILE (-m TEXT | --message-file FILE)\n"
    "       quillory-cli verify hash --key POINT_TEXT --sig FILE DIGEST_TEXT\n"
    "  Prints \"valid\" (exit 0) or \"invalid\" (exit 1). The key is the signer's 132-character\n"
    "  public key text, not an address.";

// The kind word is removed first, then `--key` and `--sig` are taken from anywhere. The signature
// file is read and split into challenge and signature before the kind is checked. "message" takes
// its text through `take_message_bytes` and must leave nothing over. "hash" needs exactly one
// remaining word, the digest.
int verify(std::vector<std::string> args) {
  if (args.empty()) return usage_error(kVerifyUsage);
  std::string kind = args[0];
  args.erase(args.begin());
  auto key = take_option(args, "--key");
  auto sig_path = take_option(args, "--sig");
  if (!key || !sig_path) return usage_error(kVerifyUsage);
  auto file = read_file_at_most(*sig_path, kMaxSigFileBytes);
  if (!file.ok()) return fail_with(file.message());
  auto hex = keys::sig_file_to_hex(*file);
  if (!hex.ok()) return fail_with(hex.message());
  // This starting value is always replaced in either branch before it is read.
  Result<bool> valid = false;
  if (kind == "message") {
    auto message = take_message_bytes(args);
    if (!message.ok()) return fail_with(message.message());
    if (!args.empty()) return usage_error(kVerifyUsage);
    valid = keys::verify_message(*key, hex->challenge, hex->signature, *message);
  } else if (kind == "hash" && args.size() == 1) {
    valid = keys::verify_hash(*key, hex->challenge, hex->signature, args[0]);
  } else {
    return usage_error(kVerifyUsage);
  }
  if (!valid.ok()) return fail_with(valid.message());
  std::cout << (*valid ? "valid" : "invalid") << "\n";
  // An invalid signature exits with 1 after printing "invalid", as the usage text promises.
  return *valid ? 0 : 1;
}

}  // namespace

CommandGroup verify_group() {
  return {"verify", "check a .sig file against a message or hash and the signer's public key",
          [](const std::vector<std::string>& args) { return verify(args); }};
}
}  // namespace quillory::cli
