// quillory-cli wallet: the wallet's sign-in and reads against a provider, JSON out. The key
// (a 24-word phrase or a zprv) is read from standard input and only ever signs the login text.
#include <algorithm>
#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "command_group.hpp"
#include "key_io.hpp"
#include "provider_http.hpp"
#include "provider_signin.hpp"
#include "provider_submit.hpp"
#include "quillory/tx/engine.hpp"
#include "tx_engine.hpp"

namespace quillory::cli {
namespace {

using json = nlohmann::json;

constexpr const char* kUsage =
    "quillory-cli wallet (login | balance | notes | history) --provider URL [--origin ORIGIN]\n"
    "  | wallet send --provider URL --to ADDRESS:NICKS... [--private] [--origin ORIGIN]\n"
    "  Signs in to the provider with the key read from standard input (a 24-word phrase or a\n"
    "  zprv) and prints, as JSON: the API key's id and expiry (login), the balance in nicks,\n"
    "  the spendable notes, the provider's history records of the wallet's address, or the\n"
    "  payment planned and signed from the wallet's notes and submitted to the provider's relay\n"
    "  (send: txId, fee, inputNotes, submissionStatus).";
constexpr const char* kDefaultOrigin = "quillory://localhost";
constexpr int kAttempts = 3;

std::string request_id() {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device device;
  std::string id;
  for (int i = 0; i < 9; ++i) id += kDigits[device() % 36];
  return id;
}

// One JSON-RPC call as the interface makes it: three attempts, 1 s then 2 s apart; a 401
// signs in once more and repeats.
class Provider {
 public:
  Provider(ProviderHttp& http, const keys::Wallet& wallet, std::string origin)
      : http_(http), wallet_(wallet), origin_(std::move(origin)) {}

  Status login() {
    auto credential = sign_in(http_, wallet_, origin_);
    if (!credential) return credential.error();
    credential_ = std::move(*credential);
    return {};
  }

  const ApiCredential& credential() const { return credential_; }

  // A POST to `url` with the credential; a 401 signs in once more and repeats.
  Result<HttpAnswer> post(const std::string& url, const std::string& body,
                          const ProviderHttp::Headers& headers) {
    auto answer = http_.post_to(url, body, headers, credential_.key);
    if (answer && answer->status == 401) {
      if (auto again = login(); !again) return again.error();
      answer = http_.post_to(url, body, headers, credential_.key);
    }
    return answer;
  }

  const std::string& base_url() const { return http_.base_url(); }

  Result<json> call(const char* path, const std::string& method, const json& params) {
    for (int attempt = 0;; ++attempt) {
      auto result = once(path, method, params);
      if (result || attempt + 1 >= kAttempts) return result;
      std::this_thread::sleep_for(std::chrono::milliseconds(1000 << attempt));
    }
  }

 private:
  Result<json> once(const char* path, const std::string& method, const json& params) {
    const json envelope = {
        {"jsonrpc", "2.0"}, {"method", method}, {"params", params}, {"id", request_id()}};
    auto answer = post(http_.base_url() + path, envelope.dump(),
                       {{"Content-Type", "application/json"}, {"Accept", "application/json"}});
    if (!answer) return answer.error();
    if (answer->status < 200 || answer->status >= 300)
      return fail("HTTP " + std::to_string(answer->status) + ": " + answer->body);
    auto body = json::parse(answer->body, nullptr, false);
    if (!body.is_object()) return fail("An unexpected error occurred");
    if (body.contains("error") && !body["error"].is_null()) {
      const auto& error = body["error"];
      if (error.is_object() && error.contains("message") && error["message"].is_string())
        return fail(error["message"].get<std::string>());
      return fail("An unexpected error occurred");
    }
    return body.value("result", json());
  }

  ProviderHttp& http_;
  const keys::Wallet& wallet_;
  std::string origin_;
  ApiCredential credential_;
};

bool safe_count(const json& value) {
  return value.is_number_unsigned() && value.get<std::uint64_t>() <= (1ULL << 53) - 1;
}

Result<json> wallet_view(Provider& provider, const std::string& what, const std::string& address) {
  const json by_address = json::array({{{"address", address}}});
  if (what == "login") {
    return json{{"address", address},
                {"apiKeyId", provider.credential().id},
                {"expiresAt", provider.credential().expires_at}};
  }
  if (what == "balance") {
    auto answer = provider.call("/rpc/v0", "getNotes", by_address);
    if (!answer) return answer.error();
    if (!answer->is_object() || !safe_count((*answer)["nicks"]))
      return fail("Invalid balance response");
    return json{{"address", address}, {"nicks", (*answer)["nicks"]}};
  }
  if (what == "notes") {
    auto answer = provider.call("/rpc/v1", "getNotesByAddress", by_address);
    if (!answer) return answer.error();
    return json{{"address", address}, {"notes", answer->is_array() ? *answer : json::array()}};
  }
  auto answer = provider.call("/rpc/v0", "getTransactionsByAddress", by_address);
  if (!answer) return answer.error();
  const json empty = json::array();
  return json{
      {"address", address},
      {"transactions", answer->is_object() ? answer->value("transactions", empty) : empty},
      {"ownedFirstNames", answer->is_object() ? answer->value("ownedFirstNames", empty) : empty}};
}

// The provider's view of a submission, when it tracks it; else the relay's acknowledgement.
std::string submission_status(Provider& provider, const std::string& tx_id) {
  auto answer = provider.call("/rpc/v1", "getTransactionSubmission", json::array({tx_id}));
  if (answer && answer->is_object() && answer->value("tracked", false) &&
      !answer->value("checkFailed", true) && (*answer)["status"].is_string())
    return (*answer)["status"].get<std::string>();
  return "acknowledged";
}

Result<std::optional<uint64_t>> chain_height(Provider& provider) {
  auto tip = provider.call("/rpc/v1", "getTip", json::array());
  if (!tip) return tip.error();
  if (!tip->is_object() || !(*tip)["height"].is_number_unsigned()) return std::optional<uint64_t>();
  return std::optional<uint64_t>((*tip)["height"].get<uint64_t>());
}

// Plans and signs a payment from the wallet's notes at the current height, then submits it.
Result<json> send(Provider& provider, const chain::cheetah::Scalar& key, const std::string& address,
                  const std::vector<tx::Recipient>& recipients, tx::PaymentOptions options) {
  auto notes = provider.call("/rpc/v1", "getNotesByAddress", json::array({{{"address", address}}}));
  if (!notes) return notes.error();
  auto height = chain_height(provider);
  if (!height) return height.error();
  options.chain_height = *height;
  auto signed_tx = tx::create_and_sign_tx(key, address, notes->is_array() ? notes->dump() : "[]",
                                          recipients, options);
  if (!signed_tx) return signed_tx.error();
  auto request = send_request(signed_tx->base64_tx);
  if (!request) return request.error();
  if (request->tx_id != signed_tx->tx_id)
    return fail("Submission returned a different transaction ID");
  auto answer =
      provider.post(send_url(provider.base_url()), request->body,
                    {{"Content-Type", "application/grpc-web+proto"}, {"X-Grpc-Web", "1"}});
  if (!answer) return answer.error();
  if (auto accepted = check_send_answer(*answer); !accepted) return accepted.error();
  return json{{"txId", signed_tx->tx_id},
              {"fee", signed_tx->fee_paid},
              {"inputNotes", signed_tx->input_notes},
              {"submissionStatus", submission_status(provider, signed_tx->tx_id)}};
}

int run_send(std::vector<std::string> args) {
  const auto provider_url = take_option(args, "--provider");
  const auto origin = take_option(args, "--origin").value_or(kDefaultOrigin);
  std::vector<tx::Recipient> recipients;
  while (auto text = take_option(args, "--to")) {
    auto recipient = parse_recipient(*text);
    if (!recipient) return fail_with(recipient.message());
    recipients.push_back(*recipient);
  }
  tx::PaymentOptions options;
  if (auto it = std::find(args.begin(), args.end(), "--private"); it != args.end()) {
    options.private_outputs = true;
    args.erase(it);
  }
  if (!provider_url || recipients.empty() || !args.empty()) return usage_error(kUsage);

  auto key_text = read_stdin_secret();
  if (!key_text) return fail_with(key_text.message());
  auto wallet = keys::Wallet::from_key(key_text->str());
  if (!wallet) return fail_with(wallet.message());
  auto key = private_key_from_key_text(key_text->str());
  if (!key) return fail_with(key.message());

  ProviderHttp http(*provider_url);
  Provider provider(http, *wallet, origin);
  if (auto signed_in = provider.login(); !signed_in) return fail_with(signed_in.message());
  auto out = send(provider, *key, wallet->public_key, recipients, options);
  if (!out) return fail_with(out.message());
  std::cout << out->dump() << "\n";
  return 0;
}

int run(const std::vector<std::string>& words) {
  std::vector<std::string> args = words;
  if (args.empty() || args[0] == "--help") return usage_error(kUsage);
  const std::string what = args[0];
  args.erase(args.begin());
  if (what == "send") return run_send(args);
  if (what != "login" && what != "balance" && what != "notes" && what != "history")
    return usage_error(kUsage);
  const auto provider_url = take_option(args, "--provider");
  const auto origin = take_option(args, "--origin").value_or(kDefaultOrigin);
  if (!provider_url || !args.empty()) return usage_error(kUsage);

  auto key_text = read_stdin_secret();
  if (!key_text) return fail_with(key_text.message());
  auto wallet = keys::Wallet::from_key(key_text->str());
  if (!wallet) return fail_with(wallet.message());

  ProviderHttp http(*provider_url);
  Provider provider(http, *wallet, origin);
  if (auto signed_in = provider.login(); !signed_in) return fail_with(signed_in.message());
  auto out = wallet_view(provider, what, wallet->public_key);
  if (!out) return fail_with(out.message());
  std::cout << out->dump() << "\n";
  return 0;
}

}  // namespace

CommandGroup wallet_group() {
  return {"wallet", "sign in to a provider, read balance, notes or history, or send a payment",
          run};
}

}  // namespace quillory::cli
