/*
 * Signs in to the provider's accounts API with a wallet and returns an API key. sign_in asks for a
 * challenge and checks it with check_challenge. It then rebuilds the login text with login_message
 * and requires it to match the challenge's own text, signs that text with the wallet's key, and
 * posts the signature for a token. Last it calls request_key. Every request goes through the same
 * ProviderHttp, and the key request carries no bearer, so it relies on whatever the session's
 * cookie jar kept from the earlier answers.
 */
#include "provider_signin.hpp"

#include <cctype>
#include <ctime>
#include <nlohmann/json.hpp>

#include "quillory/utc_time.hpp"
#include "quillory/vault/keyproof.hpp"

namespace quillory::cli {
namespace {

using json = nlohmann::json;

constexpr const char* kInvalidChallenge = "Invalid Keyproof V1 login challenge";
// Keys are asked to last 720 hours, and a returned key must still have more than 60 seconds left.
constexpr std::int64_t kKeyLifetime = 720 * 3600;
constexpr std::int64_t kUsableMargin = 60;

std::int64_t now_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

// A missing field and a field that is not a string both read as the empty string, so callers only
// need to test for empty.
std::string text_of(const json& object, const char* field) {
  auto it = object.find(field);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The accounts API's status texts; the answer parsed as JSON.
Result<json> accounts_post(ProviderHttp& http, const std::string& path, const json& body) {
  auto answer = http.post(path, body.dump());
  if (!answer) return answer.error();
  if (answer->status >= 500) {
    return fail("Kestrelite is temporarily unavailable. Try refreshing in a moment. (HTTP " +
                std::to_string(answer->status) + ")");
  }
  if (answer->status < 200 || answer->status >= 300) {
    return fail("Kestrelite sign-in failed (" + std::to_string(answer->status) + ")");
  }
  // Parsed without exceptions: bad JSON comes back as a discarded value and is turned into an
  // error.
  auto parsed = json::parse(answer->body, nullptr, false);
  if (parsed.is_discarded()) return fail("Kestrelite sign-in failed (invalid JSON answer)");
  return parsed;
}

Result<ApiCredential> request_key(ProviderHttp& http) {
  auto answer = accounts_post(http, "/auth/keys",
                              {{"name", "Quillory desktop"},
                               {"networks", json::array({"mainnet"})},
                               {"expires_at", utc_time_text(now_seconds() + kKeyLifetime)}});
  if (!answer) return answer.error();
  const json& body = *answer;
  const json api_key = body.is_object() ? body.value("api_key", json::object()) : json::object();
  ApiCredential credential{body.is_object() ? text_of(body, "key") : "",
                           api_key.is_object() ? text_of(api_key, "id") : "",
                           api_key.is_object() ? text_of(api_key, "expires_at") : ""};
  const auto expires = parse_utc_time(credential.expires_at);
  // The key must be two lowercase letters, an underscore and at least one more character, such as
  // "ab_x"; a shorter or differently shaped key is refused.
  const bool prefixed = credential.key.size() > 3 && credential.key[2] == '_' &&
                        std::islower(static_cast<unsigned char>(credential.key[0])) &&
                        std::islower(static_cast<unsigned char>(credential.key[1]));
  if (!prefixed || credential.id.empty() || !expires || *expires <= now_seconds() + kUsableMargin)
    return fail("Invalid RPC API key response");
  return credential;
}

}  // namespace

Status check_challenge(const std::string& challenge_json, const std::string& address,
                       std::int64_t now) {
  const auto c = json::parse(challenge_json, nullptr, false);
  if (!c.is_object()) return fail(kInvalidChallenge);
  const auto issued = parse_utc_time(text_of(c, "issued_at"));
  const auto expires = parse_utc_time(text_of(c, "expires_at"));
  const std::string nonce = text_of(c, "nonce");
  // The challenge must not have expired. It must be issued no more than 60 seconds ahead of now
  // and no more than 600 seconds behind it, name this address and the v1 account type, and carry a
  // non-empty id and a nonce without newlines, because the nonce becomes one line of the signed
  // text.
  const bool valid = issued && expires && *expires > now && *issued <= now + 60 &&
                     *issued >= now - 600 && !text_of(c, "challenge_id").empty() &&
                     !nonce.empty() && nonce.find('\n') == std::string::npos &&
                     text_of(c, "address") == address && text_of(c, "account_type") == "v1";
  if (!valid) return fail(kInvalidChallenge);
  return {};
}

std::string login_message(const std::string& address, const std::string& origin,
                          const std::string& nonce, std::int64_t issued_at) {
  return "Kestrelite Keyproof authentication\nAddress: " + address + "\nOrigin: " + origin +
         "\nChallenge: " + nonce + "\nIssued At: " + utc_time_text(issued_at);
}

Result<ApiCredential> sign_in(ProviderHttp& http, const keys::Wallet& wallet,
                              const std::string& origin) {
  const std::string& address = wallet.public_key;
  auto challenge =
      accounts_post(http, "/auth/keyproof/challenge",
                    {{"address", address}, {"account_type", "v1"}, {"origin", origin}});
  if (!challenge) return challenge.error();
  // The parsed answer is serialised again so that check_challenge can read it in text form.
  const std::string raw = challenge->dump();
  if (auto checked = check_challenge(raw, address, now_seconds()); !checked) return checked.error();
  const json& c = *challenge;
  const std::string message =
      login_message(address, origin, text_of(c, "nonce"), *parse_utc_time(text_of(c, "issued_at")));
  if (text_of(c, "message") != message) return fail("Invalid Keyproof V1 login message");

  const vault::SecretText key(wallet.private_key.str().begin(), wallet.private_key.str().end());
  auto signature = vault::sign_keyproof(
      key, address, {reinterpret_cast<const std::uint8_t*>(message.data()), message.size()});
  if (!signature) return signature.error();
  auto token = accounts_post(http, "/auth/keyproof/token",
                             {{"address", address},
                              {"account_type", "v1"},
                              {"challenge_id", text_of(c, "challenge_id")},
                              {"nonce", text_of(c, "nonce")},
                              {"message", message},
                              {"signature", {{"chal", signature->chal}, {"sig", signature->sig}}},
                              {"public_key", signature->public_key},
                              {"origin", origin},
                              {"link_account", false}});
  // Only the success of the token exchange matters; its answer body is not read.
  if (!token) return token.error();
  return request_key(http);
}

}  // namespace quillory::cli
