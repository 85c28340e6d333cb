// quillory-cli shamir: backup shares of a 64-byte coil.
#include <cctype>
#include <iostream>

#include "command_group.hpp"
#include "key_io.hpp"
#include "quillory/hex.hpp"
#include "quillory/keys/extended_key_text.hpp"
#include "quillory/keys/shamir.hpp"
#include "quillory/random.hpp"

namespace quillory::cli {
namespace {

constexpr const char* kUsage =
    "quillory-cli shamir split -k THRESHOLD -n TOTAL | combine\n"
    "  split    reads a protocol-1 zprv or a 64-byte coil in hex on standard input and prints\n"
    "           TOTAL shares, one per line; any THRESHOLD of them restore the coil\n"
    "  combine  reads shares separated by white space on standard input and prints the coil\n"
    "           (private key then chain code) in hex. The output is a secret.";

// Accepts one or two decimal digits only, so the value is 0 to 99 and stoi cannot throw; the
// caller checks the range.
std::optional<int> parse_count(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->size() > 2) return std::nullopt;
  for (char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::stoi(*text);
}

Result<SecretBytes> coil_from_source(std::string_view source) {
  source = keys::trim_space(source);
  // Text starting with zprv must be a protocol-1 extended key, which is converted to its coil.
  // Anything else must be hex of exactly kCoilSize bytes.
  if (source.substr(0, 4) == "zprv") {
    auto info = keys::extended_key_info(source);
    if (!info.ok() || info->protocol_version != 1) {
      return fail("Use a Nockchain protocol v1 extended private key");
    }
    return keys::zprv_to_coil(source);
  }
  auto bytes = from_hex(source);
  if (!bytes) return fail("Enter complete hexadecimal bytes, such as a1b2c3");
  if (bytes->size() != keys::shamir::kCoilSize) {
    return fail("Enter a zprv key or a 64-byte master coil in hex");
  }
  return std::move(*bytes);
}

int split(std::vector<std::string> args) {
  auto k = parse_count(take_option(args, "-k"));
  auto n = parse_count(take_option(args, "-n"));
  if (!k || !n || !args.empty()) return usage_error(kUsage);
  if (*k < 2 || *k > *n || *n > keys::shamir::kMaxShares) {
    return fail_with("Choose 2–16 shares and a threshold between 2 and the total");
  }
  auto input = read_stdin_secret();
  if (!input.ok()) return fail_with(input.message());
  auto coil = coil_from_source(input->str());
  if (!coil.ok()) return fail_with(coil.message());
  // The random input grows with the threshold, one coil-sized block for each of the k-1 shares
  // beyond the first, so -k 3 draws two blocks. It is held in a wiping buffer.
  SecretBytes random(keys::shamir::kCoilSize * static_cast<std::size_t>(*k - 1));
  auto drawn = quillory::random_bytes(random.span());
  if (!drawn.ok()) return fail_with("split failed: Rng");
  auto shares = keys::shamir::shamir_split_coil(coil->view(), *k, *n, random.view());
  if (!shares.ok()) return fail_with(shares.message());
  // Shares go to standard output and the advice to standard error, so redirected output holds only
  // the shares.
  for (const auto& share : *shares) std::cout << share << "\n";
  std::cerr << "Any " << *k << " of these " << *n
            << " shares can restore this wallet. Keep them separately.\n";
  return 0;
}

int combine() {
  auto input = read_stdin_secret();
  if (!input.ok()) return fail_with(input.message());
  // Split by hand: a string stream would keep an unwiped copy of the shares.
  std::vector<std::string> texts;
  std::string_view rest = input->str();
  // Each pass trims the leading space, then cuts the next run of non-space characters as one share
  // text.
  while (!(rest = keys::trim_space(rest)).empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end]))) ++end;
    texts.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  auto coil = keys::shamir::shamir_combine_shares(texts);
  // The copies are wiped before the result is checked, so a failed combine clears them too.
  for (auto& text : texts) secure_zero(text.data(), text.size());
  if (!coil.ok()) return fail_with(coil.message());
  // The printed hex is the recovered coil itself.
  std::cout << quillory::to_hex(coil->view()) << "\n";
  return 0;
}

// split reads its options from the remaining words in any order; combine takes no words.
int run(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "split") return split({args.begin() + 1, args.end()});
  if (args.size() == 1 && args[0] == "combine") return combine();
  return usage_error(kUsage);
}

}  // namespace

CommandGroup shamir_group() {
  return {"shamir", "split a coil into backup shares and combine them", run};
}
}  // namespace quillory::cli
