// quillory-cli key: recovery phrases, key records, addresses, extended keys and key files.
#include <iostream>

#include "command_group.hpp"
#include "key_io.hpp"
#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/point_codec.hpp"
#include "quillory/keys/extended_key.hpp"
#include "quillory/keys/extended_key_text.hpp"
#include "quillory/keys/keyfile.hpp"
#include "quillory/keys/wallet.hpp"

namespace quillory::cli {
namespace {

// run prints this text after "usage: " for help, and usage_error prints it for any unknown or
// wrongly sized command.
constexpr const char* kUsage =
    "quillory-cli key generate | wallet | address | info ZPRV|ZPUB | keyfile FILE\n"
    "  generate   print 24 new recovery words (nothing is stored)\n"
    "  wallet     read a 24-word phrase or a zprv on standard input and print the wallet record\n"
    "             as JSON. This is a key-recovery tool: the output holds the private key and the\n"
    "             phrase in the clear.\n"
    "  address    read a phrase, a zprv, a zpub or a public key's point text on standard input\n"
    "             and print its address\n"
    "  info       describe a zprv or zpub text (kind, protocol version, depth, index, parent)\n"
    "  keyfile    summarise a keys.export file as JSON (it prints the phrases it holds)";

int generate() {
  auto mnemonic = keys::generate_key();
  if (!mnemonic.ok()) return fail_with(mnemonic.message());
  std::cout << mnemonic->sentence.str() << "\n";
  return 0;
}

// Accepts either a phrase or a zprv, because Wallet::from_key takes both.
int wallet() {
  auto input = read_stdin_secret();
  if (!input.ok()) return fail_with(input.message());
  auto record = keys::Wallet::from_key(input->str());
  if (!record.ok()) return fail_with(record.message());
  std::cout << record->to_json().str() << "\n";
  return 0;
}

int address() {
  auto input = read_stdin_secret();
  if (!input.ok()) return fail_with(input.message());
  // Trimming first keeps a trailing newline from standard input from breaking the 132-character
  // test and the prefix test.
  std::string_view text = keys::trim_space(input->str());
  // A point text is 132 characters and no phrase or zprv decodes as a point.
  if (text.size() == 132) {
    // A 132-character text that does not parse as a point falls through to the zpub and wallet-key
    // paths.
    if (auto point = chain::cheetah::point_from_text(text); point.ok()) {
      std::cout << chain::cheetah::address_text(*point) << "\n";
      return 0;
    }
  }
  // Only the "zpub" prefix goes to extended-key parsing, and its errors are prefixed to show which
  // form failed.
  if (text.substr(0, 4) == "zpub") {
    auto key = keys::ExtendedKey::from_extended_key_string(text);
    if (!key.ok()) return fail_with("invalid extended public key: " + key.message());
    std::cout << chain::cheetah::address_text(key->public_key) << "\n";
    return 0;
  }
  // Everything else, such as a phrase or a zprv, goes through validate_wallet_key, which yields
  // the address text.
  auto address = keys::validate_wallet_key(text);
  if (!address.ok()) return fail_with(address.message());
  std::cout << *address << "\n";
  return 0;
}

int info(const std::string& text) {
  auto described = keys::extended_key_info(text);
  if (!described.ok()) return fail_with(described.message());
  // The JSON is written by hand; the byte fields are widened to int so they print as numbers even
  // when stored as character-sized types.
  std::cout << "{\"kind\":\"" << described->kind
            << "\",\"protocol_version\":" << int{described->protocol_version}
            << ",\"depth\":" << int{described->depth} << ",\"index\":" << described->index
            << ",\"parent_fingerprint_hex\":\"" << described->parent_fingerprint_hex << "\"}\n";
  return 0;
}

int keyfile(const std::string& path) {
  // The key file is capped at 1 << 24 = 16777216 bytes and read into secret storage.
  auto bytes = read_secret_file(path, 1 << 24);
  if (!bytes.ok()) return fail_with(bytes.message());
  auto summary = keys::parse_wallet_keyfile(bytes->view());
  if (!summary.ok()) return fail_with(summary.message());
  std::cout << summary->to_json().str() << "\n";
  return 0;
}

// Each command needs an exact word count; "info" with no text, for example, is a usage error with
// exit status 2.
int run(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "generate") return generate();
  if (args.size() == 1 && args[0] == "wallet") return wallet();
  if (args.size() == 1 && args[0] == "address") return address();
  if (args.size() == 2 && args[0] == "info") return info(args[1]);
  if (args.size() == 2 && args[0] == "keyfile") return keyfile(args[1]);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "help")) {
    std::cout << "usage: " << kUsage << "\n";
    return 0;
  }
  return usage_error(kUsage);
}

}  // namespace

CommandGroup key_group() {
  return {"key", "phrases, wallet records, addresses, zprv/zpub and key files", run};
}
}  // namespace quillory::cli
