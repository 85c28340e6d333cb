// quillory-cli tx: inspect, price and convert transaction files.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "chain_input.hpp"
#include "command_group.hpp"
#include "quillory/chain/base64.hpp"
#include "quillory/chain/fee.hpp"
#include "quillory/chain/tx_file.hpp"
#include "quillory/chain/tx_view.hpp"
#include "tx_engine.hpp"

namespace quillory::cli {
namespace {

constexpr const char* kUsage =
    "quillory-cli tx inspect FILE | tx fee FILE [--height N] | tx convert --to raw|wallet FILE\n"
    "  FILE holds the transaction's jam bytes or their base64 text ('-' reads standard input).\n"
    "quillory-cli tx plan|build|sign|merge|max|verify-draft: see quillory-cli tx plan --help";

// Chooses by content: bytes that look like base64 text are decoded as text, and anything else as
// raw jam bytes.
Result<std::unique_ptr<chain::DecodedTransaction>> load(const std::string& path) {
  auto bytes = read_file(path);
  if (!bytes) return bytes.error();
  if (looks_like_base64_text(*bytes)) {
    return chain::decode_transaction_text(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  }
  return chain::decode_transaction_jam(*bytes);
}

// At most 19 digits keeps the value below 10^19, which always fits in 64 bits, so stoull cannot
// overflow or throw.
std::optional<uint64_t> parse_height(const std::string& text) {
  if (text.empty() || text.size() > 19 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoull(text);
}

int inspect_command(const std::string& path) {
  auto tx = load(path);
  if (!tx) return fail_with(tx.message());
  std::cout << chain::transaction_view(**tx).dump(2) << "\n";
  return 0;
}

int fee_command(const std::string& path, std::optional<uint64_t> height) {
  auto tx = load(path);
  if (!tx) return fail_with(tx.message());
  if ((*tx)->form == chain::TransactionForm::kRawTransactionV0) {
    return fail_with("the fee rule applies to version-1 transactions only");
  }
  // Counts the seed and witness words of the spends; the optional height goes to both the counting
  // and the minimum fee.
  auto words = chain::count_words((*tx)->arena, (*tx)->spends, height);
  if (!words) return fail_with(words.message());
  const nlohmann::json out = {{"seedWords", words->seed_words},
                              {"witnessWords", words->witness_words},
                              {"minFee", chain::minimum_fee(*words, height)}};
  std::cout << out.dump(2) << "\n";
  return 0;
}

int convert_command(const std::string& target, const std::string& path) {
  auto tx = load(path);
  if (!tx) return fail_with(tx.message());
  // Any target other than "raw" converts to the wallet form; run only lets "raw" and "wallet"
  // through.
  auto jam = target == "raw" ? chain::to_raw_jam(**tx) : chain::to_wallet_jam(**tx);
  if (!jam) return fail_with(jam.message());
  std::cout << chain::base64_encode(*jam) << "\n";
  return 0;
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) return usage_error(kUsage);
  // The transaction engine gets the first look at every argument list. A value means it handled
  // the command and is its exit status, while nullopt lets the commands below try.
  if (auto engine = run_tx_engine(args)) return *engine;
  if (args.size() == 2 && args[0] == "inspect") return inspect_command(args[1]);
  if (args[0] == "fee" && args.size() == 2) return fee_command(args[1], std::nullopt);
  // The height must follow the file; a height that does not parse is a usage error, not a command
  // failure.
  if (args[0] == "fee" && args.size() == 4 && args[2] == "--height") {
    const auto height = parse_height(args[3]);
    if (!height) return usage_error(kUsage);
    return fee_command(args[1], height);
  }
  if (args.size() == 4 && args[0] == "convert" && args[1] == "--to" &&
      (args[2] == "raw" || args[2] == "wallet")) {
    return convert_command(args[2], args[3]);
  }
  return usage_error(kUsage);
}

}  // namespace

CommandGroup tx_group() {
  return {"tx", "plan, build, sign, merge, inspect, price and convert transactions", run};
}
}  // namespace quillory::cli
