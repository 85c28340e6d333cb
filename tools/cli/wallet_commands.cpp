// quillory-cli wallet: the wallet's sign-in and reads against a provider, JSON out. The key
// (a 24-word phrase or a zprv) is read from standard input and only ever signs the login text.
#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "command_group.hpp"
#include "key_io.hpp"
#include "provider_http.hpp"
#include "provider_signin.hpp"

namespace quillory::cli {
namespace {

using json = nlohmann::json;

constexpr const char* kUsage =
    "quillory-cli wallet (login | balance | notes | history) --provider URL [--origin ORIGIN]\n"
    "  Signs in to the provider with the key read from standard input (a 24-word phrase or a\n"
    "  zprv) and prints, as JSON: the API key's id and expiry (login), the balance in nicks,\n"
    "  the spendable notes, or the provider's history records of the wallet's address.";
// Used as the sign-in origin when `--origin` is not given.
constexpr const char* kDefaultOrigin = "quillory://localhost";
// The total number of tries per call, counting the first one.
constexpr int kAttempts = 3;

// Nine characters drawn from the 36 lowercase letters and digits, so each call gets a fresh
// JSON-RPC id.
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
  // Keeps references to `http` and `wallet`, so both must outlive the provider, as the locals in
  // `run` do.
  Provider(ProviderHttp& http, const keys::Wallet& wallet, std::string origin)
      : http_(http), wallet_(wallet), origin_(std::move(origin)) {}

  // The stored credential is replaced only when sign-in succeeds.
  Status login() {
    auto credential = sign_in(http_, wallet_, origin_);
    if (!credential) return credential.error();
    credential_ = std::move(*credential);
    return {};
  }

  const ApiCredential& credential() const { return credential_; }

  // Any failure is retried, including an error message from the provider. A first failure waits
  // 1000 << 0 = 1000 ms and a second waits 1000 << 1 = 2000 ms. The third result is returned as it
  // is.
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
    auto answer = http_.post(path, envelope.dump(), credential_.key);
    // A 401 signs in once and posts the same envelope, with the same id, using the new key. A
    // second 401 then fails as a non-2xx status.
    if (answer && answer->status == 401) {
      if (auto again = login(); !again) return again.error();
      answer = http_.post(path, envelope.dump(), credential_.key);
    }
    if (!answer) return answer.error();
    if (answer->status < 200 || answer->status >= 300)
      return fail("HTTP " + std::to_string(answer->status) + ": " + answer->body);
    // Parsing with exceptions off turns a bad body into a discarded value, which fails the object
    // check.
    auto body = json::parse(answer->body, nullptr, false);
    if (!body.is_object()) return fail("An unexpected error occurred");
    if (body.contains("error") && !body["error"].is_null()) {
      const auto& error = body["error"];
      if (error.is_object() && error.contains("message") && error["message"].is_string())
        return fail(error["message"].get<std::string>());
      return fail("An unexpected error occurred");
    }
    // A reply without "result" yields null instead of an error.
    return body.value("result", json());
  }

  ProviderHttp& http_;
  const keys::Wallet& wallet_;
  std::string origin_;
  ApiCredential credential_;
};

// Accepts only unsigned integers up to 2^53 - 1 = 9007199254740991, the largest count a double
// holds exactly. Negative numbers, fractions and missing values fail.
bool safe_count(const json& value) {
  return value.is_number_unsigned() && value.get<std::uint64_t>() <= (1ULL << 53) - 1;
}

// "login" needs no call because it shows the credential from the sign-in in `run`. Any word other
// than the three named ones is answered as history, and `run` allows only "history" to reach that
// branch.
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
    // A reply that is not a list is shown as an empty list of notes.
    return json{{"address", address}, {"notes", answer->is_array() ? *answer : json::array()}};
  }
  auto answer = provider.call("/rpc/v0", "getTransactionsByAddress", by_address);
  if (!answer) return answer.error();
  const json empty = json::array();
  // Missing or malformed fields become empty lists, so the output always has both keys.
  return json{
      {"address", address},
      {"transactions", answer->is_object() ? answer->value("transactions", empty) : empty},
      {"ownedFirstNames", answer->is_object() ? answer->value("ownedFirstNames", empty) : empty}};
}

int run(const std::vector<std::string>& words) {
  std::vector<std::string> args = words;
  if (args.empty() || args[0] == "--help") return usage_error(kUsage);
  const std::string what = args[0];
  args.erase(args.begin());
  if (what == "send") {
    return fail_with(
        "wallet send is not available yet: submission through the provider's gRPC-web relay "
        "is not built; build the payment with `quillory-cli tx build` instead");
  }
  // Unknown commands fail before any option is read or standard input is touched.
  if (what != "login" && what != "balance" && what != "notes" && what != "history")
    return usage_error(kUsage);
  const auto provider_url = take_option(args, "--provider");
  const auto origin = take_option(args, "--origin").value_or(kDefaultOrigin);
  if (!provider_url || !args.empty()) return usage_error(kUsage);

  // The key is read only after the arguments pass their checks, so a usage error leaves standard
  // input unread.
  auto key_text = read_stdin_secret();
  if (!key_text) return fail_with(key_text.message());
  auto wallet = keys::Wallet::from_key(key_text->str());
  if (!wallet) return fail_with(wallet.message());

  ProviderHttp http(*provider_url);
  Provider provider(http, *wallet, origin);
  if (auto signed_in = provider.login(); !signed_in) return fail_with(signed_in.message());
  // The address passed to every view is the wallet's `public_key` field.
  auto out = wallet_view(provider, what, wallet->public_key);
  if (!out) return fail_with(out.message());
  std::cout << out->dump() << "\n";
  return 0;
}

}  // namespace

CommandGroup wallet_group() {
  return {"wallet", "sign in to a provider and read balance, notes or history", run};
}

}  // namespace quillory::cli
