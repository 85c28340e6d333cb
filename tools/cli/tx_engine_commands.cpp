// quillory-cli tx plan|build|sign|merge|max|verify-draft: the transaction engine over provider
// note records and transaction files. Keys come from standard input; output is JSON.
#include <iostream>
#include <nlohmann/json.hpp>

#include "chain_input.hpp"
#include "command_group.hpp"
#include "key_io.hpp"
#include "quillory/chain/base64.hpp"
#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/schnorr.hpp"
#include "quillory/tx/engine.hpp"
#include "tx_engine.hpp"

namespace quillory::cli {
namespace {

using json = nlohmann::json;

constexpr const char* kUsage =
    "quillory-cli tx plan --notes FILE --from ADDRESS --to ADDRESS:NICKS... [--height N]"
    " [--private]\n"
    "  | tx build --notes FILE --to ADDRESS:NICKS... [--height N] [--private]"
    " [--unsigned --from ADDRESS [--cosigned]]\n"
    "  | tx sign FILE [--spend FIRST/LAST]...\n"
    "  | tx merge FILE FILE\n"
    "  | tx max --notes FILE --from ADDRESS --to ADDRESS [--height N] [--private]\n"
    "  | tx verify-draft DRAFT SIGNED [--partial]\n"
    "  FILE of notes: the JSON list of note records (or the output of `wallet notes`).\n"
    "  Transaction files: jam bytes or their base64 text ('-' reads standard input).\n"
    "  Keys (a 24-word phrase or a zprv) are read from standard input.";

// Removes only the first occurrence of the flag. A repeated flag stays in `args`, so callers that
// require `args` to be empty afterwards reject it as a usage error.
bool take_flag(std::vector<std::string>& args, const std::string& flag) {
  auto it = std::find(args.begin(), args.end(), flag);
  if (it == args.end()) return false;
  args.erase(it);
  return true;
}

// Repeats `take_option` with the same name until it yields nothing, so values keep their
// command-line order: "--to A:1 --to B:2" gives {"A:1", "B:2"}.
std::vector<std::string> take_all(std::vector<std::string>& args, const std::string& name) {
  std::vector<std::string> values;
  while (auto value = take_option(args, name)) values.push_back(*value);
  return values;
}

// A missing `--height` is not an error: it returns an empty optional, and the engine receives no
// height. A given height must be 1 to 19 decimal digits, so signs, spaces and "" are rejected.
// Nineteen digits stay below 2^64, so `stoull` cannot overflow.
Result<std::optional<uint64_t>> take_height(std::vector<std::string>& args) {
  auto text = take_option(args, "--height");
  if (!text) return std::optional<uint64_t>();
  if (text->empty() || text->size() > 19 ||
      text->find_first_not_of("0123456789") != std::string::npos)
    return fail("invalid height: " + *text);
  return std::optional<uint64_t>(std::stoull(*text));
}

// The notes list of FILE: a JSON list, or an object holding it under "notes".
Result<std::string> read_notes(const std::string& path) {
  auto bytes = read_file(path);
  if (!bytes) return bytes.error();
  // The fourth argument turns exceptions off. Malformed text becomes a discarded value instead of
  // throwing, and a discarded value is never an object, so the "notes" check before the discard
  // check is harmless.
  const json parsed = json::parse(bytes->begin(), bytes->end(), nullptr, false);
  if (parsed.is_object() && parsed.contains("notes")) return parsed["notes"].dump();
  if (parsed.is_discarded()) return fail("failed to parse notes payload: not JSON");
  // Any other valid JSON, whether a list or not, is serialized again and passed on as it is; what
  // it must contain is left to the engine.
  return parsed.dump();
}

// The engine's sign and verify calls take the transaction as base64 text, so the bytes from
// `read_jam_file` are encoded again here.
Result<std::string> read_tx_base64(const std::string& path) {
  auto jam = read_jam_file(path);
  if (!jam) return jam.error();
  return chain::base64_encode(*jam);
}

// Stops at the first recipient that does not parse and returns its error. No `--to` at all gives
// an empty list, which is not rejected here.
Result<std::vector<tx::Recipient>> take_recipients(std::vector<std::string>& args) {
  std::vector<tx::Recipient> out;
  for (const auto& text : take_all(args, "--to")) {
    auto r = parse_recipient(text);
    if (!r) return r.error();
    out.push_back(*r);
  }
  return out;
}

// Returns 0 so that commands can end with `return print(...)` as their exit status.
int print(const json& out) {
  std::cout << out.dump(2) << "\n";
  return 0;
}

struct PaymentArgs {
  std::string notes;
  std::vector<tx::Recipient> recipients;
  tx::PaymentOptions options;
};

// Consumes `--notes`, every `--to`, `--height`, `--private` and `--cosigned`, so whatever is left
// in `args` afterwards is unknown. The notes file is read before the remaining words are checked,
// so a bad file is reported ahead of a usage error.
Result<PaymentArgs> take_payment(std::vector<std::string>& args) {
  PaymentArgs p;
  auto path = take_option(args, "--notes");
  if (!path) return fail("--notes FILE is required");
  auto notes = read_notes(*path);
  if (!notes) return notes.error();
  p.notes = std::move(*notes);
  auto recipients = take_recipients(args);
  if (!recipients) return recipients.error();
  p.recipients = std::move(*recipients);
  auto height = take_height(args);
  if (!height) return height.error();
  p.options.chain_height = *height;
  p.options.private_outputs = take_flag(args, "--private");
  p.options.cosigned = take_flag(args, "--cosigned");
  return p;
}

int plan_or_build(std::vector<std::string> args, bool build) {
  // "plan" always makes an unsigned draft and never calls `take_flag` for `--unsigned`. If "plan"
  // is given `--unsigned`, the word stays in `args` and fails the emptiness check below.
  const bool unsigned_draft = !build || take_flag(args, "--unsigned");
  const auto from = take_option(args, "--from");
  auto payment = take_payment(args);
  if (!payment) return fail_with(payment.message());
  // Leftover words, or an unsigned draft without `--from`, are usage errors. A signed build may
  // omit `--from` because the address comes from the key.
  if (!args.empty() || (unsigned_draft && !from)) return usage_error(kUsage);
  if (!build && payment->options.cosigned) return usage_error(kUsage);
  if (unsigned_draft) {
    auto draft =
        tx::compose_unsigned_tx(*from, payment->notes, payment->recipients, payment->options);
    if (!draft) return fail_with(draft.message());
    // "build" prints the whole draft, while "plan" prints only its fee, input notes and id.
    if (build) return print(tx::to_json(*draft));
    return print(
        {{"feePaid", draft->fee_paid}, {"inputNotes", draft->input_notes}, {"txId", draft->tx_id}});
  }
  if (payment->options.cosigned) return fail_with("--cosigned builds unsigned drafts only");
  auto key = read_signing_key();
  if (!key) return fail_with(key.message());
  // When `--from` is given to a signed build, it must equal the address derived from the key on
  // standard input.
  if (from && *from != key->address) return fail_with("wallet address does not match signing key");
  auto result = tx::create_and_sign_tx(key->secret, key->address, payment->notes,
                                       payment->recipients, payment->options);
  if (!result) return fail_with(result.message());
  return print(tx::to_json(*result));
}

// Every `--spend` is pulled out first, leaving exactly one path. Without `--spend` the whole
// transaction is signed. With it, the FIRST/LAST texts go to the engine unchecked.
int sign(std::vector<std::string> args) {
  const auto spends = take_all(args, "--spend");
  if (args.size() != 1) return usage_error(kUsage);
  auto payload = read_tx_base64(args[0]);
  if (!payload) return fail_with(payload.message());
  auto key = read_signing_key();
  if (!key) return fail_with(key.message());
  auto result = spends.empty() ? tx::sign_tx_jam(key->secret, *payload)
                               : tx::sign_tx_jam_selected(key->secret, *payload, spends);
  if (!result) return fail_with(result.message());
  return print(tx::to_json(*result));
}

// Both files are read as raw bytes and merged. The result is encoded once, and that same base64 is
// inspected for the `txId` printed beside it.
int merge(const std::vector<std::string>& args) {
  if (args.size() != 2) return usage_error(kUsage);
  auto a = read_jam_file(args[0]);
  if (!a) return fail_with(a.message());
  auto b = read_jam_file(args[1]);
  if (!b) return fail_with(b.message());
  auto merged = tx::merge_signed_tx(*a, *b);
  if (!merged) return fail_with(merged.message());
  const auto base64 = chain::base64_encode(*merged);
  auto view = tx::inspect_tx_jam(base64);
  if (!view) return fail_with(view.message());
  return print({{"txId", (*view)["txId"]}, {"base64Tx", base64}});
}

// `--to` here is a bare address, not ADDRESS:NICKS. A bad height is reported before the usage
// check, which needs `--from`, `--notes` and `--to` and no leftover words.
int max(std::vector<std::string> args) {
  const auto from = take_option(args, "--from");
  auto path = take_option(args, "--notes");
  const auto to = take_option(args, "--to");
  auto height = take_height(args);
  if (!height) return fail_with(height.message());
  const bool hide = take_flag(args, "--private");
  if (!from || !path || !to || !args.empty()) return usage_error(kUsage);
  auto notes = read_notes(*path);
  if (!notes) return fail_with(notes.message());
  auto amount = tx::max_send_amount(*from, *notes, *to, hide, *height);
  if (!amount) return fail_with(amount.message());
  return print({{"maxSendAmount", *amount}});
}

// `--partial` may appear anywhere. Of the two remaining paths the first is the draft and the
// second the signed transaction, and swapping them changes what is compared.
int verify_draft(std::vector<std::string> args) {
  const bool partial = take_flag(args, "--partial");
  if (args.size() != 2) return usage_error(kUsage);
  auto draft = read_tx_base64(args[0]);
  if (!draft) return fail_with(draft.message());
  auto signed_tx = read_tx_base64(args[1]);
  if (!signed_tx) return fail_with(signed_tx.message());
  const auto status = partial ? tx::verify_partial_signed_draft(*draft, *signed_tx)
                              : tx::verify_signed_draft(*draft, *signed_tx);
  if (!status) return fail_with(status.message());
  return print({{"ok", true}});
}

}  // namespace

// Splits at the last colon, so the address may itself contain colons: "a:b:500" gives {"a:b",
// 500}. ":5" fails because the colon is first. "abc" fails because it has no colon, and "abc:"
// fails because it has no digits. The 19-digit limit keeps `stoull` in range.
Result<tx::Recipient> parse_recipient(const std::string& text) {
  const auto colon = text.rfind(':');
  const std::string digits = colon == std::string::npos ? "" : text.substr(colon + 1);
  if (colon == 0 || digits.empty() || digits.size() > 19 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return fail("invalid recipient: " + text + " (expected ADDRESS:NICKS)");
  return tx::Recipient{text.substr(0, colon), std::stoull(digits)};
}

// The address is derived from the secret through its public point, never read from input.
// `plan_or_build` compares `--from` with this derived address.
Result<SigningKey> read_signing_key() {
  auto text = read_stdin_secret();
  if (!text) return text.error();
  auto secret = private_key_from_key_text(text->str());
  if (!secret) return secret.error();
  auto point = chain::cheetah::public_key_from_private(*secret);
  if (!point) return point.error();
  return SigningKey{*secret, chain::cheetah::address_text(*point)};
}

// The first word picks the command and the rest is copied as its arguments. Empty or unknown words
// give nullopt and print nothing, leaving the response to the caller.
std::optional<int> run_tx_engine(const std::vector<std::string>& words) {
  if (words.empty()) return std::nullopt;
  std::vector<std::string> args(words.begin() + 1, words.end());
  const std::string& what = words[0];
  if (what == "plan") return plan_or_build(args, false);
  if (what == "build") return plan_or_build(args, true);
  if (what == "sign") return sign(args);
  if (what == "merge") return merge(args);
  if (what == "max") return max(args);
  if (what == "verify-draft") return verify_draft(args);
  return std::nullopt;
}

}  // namespace quillory::cli
