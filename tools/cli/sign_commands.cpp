// quillory-cli sign: message and hash signatures in the chain wallet's .sig format.
#include <iostream>

#include "command_group.hpp"
#include "key_io.hpp"
#include "quillory/keys/message_signing.hpp"

namespace quillory::cli {
namespace {

namespace cheetah = chain::cheetah;

constexpr const char* kSignUsage =
    "quillory-cli sign message (-m TEXT | --message-file FILE) [-o FILE]\n"
    "       quillory-cli sign hash DIGEST_TEXT [-o FILE]\n"
    "  The signing key (a 24-word phrase or a zprv) is read from standard input. The signature\n"
    "  is written to message.sig or hash.sig unless -o names another file.";

// Writes the .sig file first, so nothing is printed when writing fails. It then prints both
// signature scalars as hex of their t8 limbs, and the signature hash.
int print_and_save(const cheetah::Signature& sig, const std::string& path) {
  auto bytes = keys::sig_file_bytes(sig);
  auto written = write_public_file(path, bytes);
  if (!written.ok()) return fail_with(written.message());
  auto t8c = cheetah::scalar_to_t8(sig.challenge);
  auto t8s = cheetah::scalar_to_t8(sig.response);
  std::cout << "challenge: " << keys::limbs_to_hex(t8c) << "\n"
            << "signature: " << keys::limbs_to_hex(t8s) << "\n"
            << "signature hash: " << keys::signature_hash_text(sig) << "\n"
            << "written: " << path << "\n";
  return 0;
}

int sign(std::vector<std::string> args) {
  if (args.empty()) return usage_error(kSignUsage);
  std::string kind = args[0];
  args.erase(args.begin());
  // -o is taken out before the other words are checked, and its default follows the kind: hash.sig
  // or message.sig.
  std::string out = take_option(args, "-o").value_or(kind == "hash" ? "hash.sig" : "message.sig");
  // Starts as an empty, successful result so that it can stand unused for the hash kind.
  Result<std::vector<std::uint8_t>> message = std::vector<std::uint8_t>{};
  std::string hash_text;
  if (kind == "message") {
    message = take_message_bytes(args);
    if (!message.ok()) return fail_with(message.message());
  } else if (kind == "hash" && args.size() == 1) {
    hash_text = args[0];
    args.clear();
  } else {
    return usage_error(kSignUsage);
  }
  // Any words the message or hash parsing left over are a usage error.
  if (!args.empty()) return usage_error(kSignUsage);
  auto input = read_stdin_secret();
  if (!input.ok()) return fail_with(input.message());
  // The key text is read only after the arguments are known to be valid, so a usage error never
  // consumes standard input.
  auto key = private_key_from_key_text(input->str());
  if (!key.ok()) return fail_with(key.message());
  auto reduced = cheetah::reduce_mod_order(*key);
  auto sig = kind == "message" ? keys::sign_message(reduced, *message)
                               : keys::sign_hash(reduced, hash_text);
  // Both the key and its reduced copy are wiped before the result is checked, so a failed signing
  // clears them too.
  secure_zero(&reduced, sizeof reduced);
  secure_zero(&key.value(), sizeof(cheetah::Scalar));
  if (!sig.ok()) return fail_with(sig.message());
  return print_and_save(*sig, out);
}

}  // namespace

CommandGroup sign_group() {
  return {"sign", "sign a message or a hash with a phrase or zprv (writes a .sig file)",
          [](const std::vector<std::string>& args) { return sign(args); }};
}
}  // namespace quillory::cli
