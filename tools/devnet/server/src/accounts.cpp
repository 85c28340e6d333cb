// The provider's accounts API: the Keyproof V1 login (challenge, then a signed token request
// that opens a cookie session) and the API keys that session may issue.
#include <algorithm>
#include <ctime>

#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/point_codec.hpp"
#include "quillory/chain/cheetah/schnorr.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/devnet/service.hpp"
#include "quillory/hex.hpp"
#include "quillory/keys/message_signing.hpp"
#include "quillory/keys/sha2.hpp"
#include "quillory/random.hpp"
#include "quillory/utc_time.hpp"

namespace quillory::devnet {

using nlohmann::json;

namespace {

// Challenges stay valid for 300 seconds after issue; token() refuses an older one, and challenge()
// prunes expired ones.
constexpr int64_t kChallengeLifetime = 300;
// This caps every issued key at 720 hours in seconds (2,592,000); the key_lifetime_s knob and a
// requested expires_at can only shorten it.
constexpr int64_t kMaxKeyLifetime = 720 * 3600;
// token() sets a cookie under this name, and issue_key() looks for it in the Cookie header.
constexpr const char* kCookie = "devnet_session";

int64_t now_seconds() { return static_cast<int64_t>(::time(nullptr)); }

// Keys are stored as their SHA-256, never in clear.
std::string key_digest(const std::string& key) {
  // Hashes the key's raw bytes and hex-encodes the digest; issue_key stores and account_of looks
  // up keys by this same value, so both must go through this function.
  const auto digest = keys::sha256({reinterpret_cast<const uint8_t*>(key.data()), key.size()});
  return quillory::to_hex(digest);
}

// Returns an empty string when the key is absent or not a string, so callers can compare against
// expected values without separate presence checks.
std::string string_field(const json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Splits the Cookie header on ';', trims leading spaces from each part and returns the value of
// the first devnet_session pair; e.g. "a=1; devnet_session=ab12" yields "ab12". An absent cookie
// gives an empty string.
std::string session_cookie(const std::string& header) {
  const std::string wanted = std::string(kCookie) + "=";
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t end = header.find(';', at);
    if (end == std::string::npos) end = header.size();
    std::string part = header.substr(at, end - at);
    part.erase(0, part.find_first_not_of(' '));
    // rfind at position 0 is a prefix test.
    if (part.rfind(wanted, 0) == 0) return part.substr(wanted.size());
    at = end + 1;
  }
  return {};
}

}  // namespace

void Service::create_tables() {
  // The keys table is keyed by digest, so the clear key is never stored, and aliases are unique
  // per account and address pair; IF NOT EXISTS lets this run against an existing database.
  ledger_.database().exec(R"sql(
CREATE TABLE IF NOT EXISTS api_keys(
  digest TEXT PRIMARY KEY, id TEXT NOT NULL UNIQUE, account TEXT NOT NULL, name TEXT NOT NULL,
  expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS aliases(
  id INTEGER PRIMARY KEY AUTOINCREMENT, account TEXT NOT NULL, address TEXT NOT NULL,
  alias TEXT NOT NULL, UNIQUE(account, address));
)sql");
}

std::string Service::random_token(std::size_t bytes) {
  std::vector<uint8_t> raw(bytes);
  // Throws rather than returning a token when the random source fails; the result has twice
  // `bytes` hex characters.
  if (!quillory::random_bytes(raw)) throw std::runtime_error("no random bytes");
  return quillory::to_hex(raw);
}

HttpResponse Service::challenge(const HttpRequest& request) {
  auto body = json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return json_error(400, "expected a JSON object");
  const auto address = string_field(body, "address");
  const auto origin = string_field(body, "origin");
  if (!chain::cheetah::is_valid_pkh(address)) return json_error(400, "invalid address");
  if (string_field(body, "account_type") != "v1") return json_error(400, "account_type must be v1");
  // A newline in origin would add a line to the signed message, so it is refused along with an
  // empty origin.
  if (origin.empty() || origin.find('\n') != std::string::npos) {
    return json_error(400, "origin is required");
  }
  const int64_t issued = now_seconds();
  // The message is filled in on the next line because it embeds the nonce drawn here.
  Challenge c{address, random_token(16), "", origin, issued + kChallengeLifetime};
  c.message = "Kestrelite Keyproof authentication\nAddress: " + address + "\nOrigin: " + origin +
              "\nChallenge: " + c.nonce + "\nIssued At: " + utc_time_text(issued);
  const std::string id = random_token(12);
  // Expired challenges are dropped whenever a new one is issued.
  std::erase_if(challenges_, [&](const auto& item) { return item.second.expires_at < issued; });
  challenges_[id] = c;
  return json_response({{"challenge_id", id},
                        {"nonce", c.nonce},
                        {"message", c.message},
                        {"address", address},
                        {"account_type", "v1"},
                        {"issued_at", utc_time_text(issued)},
                        {"expires_at", utc_time_text(c.expires_at)}});
}

HttpResponse Service::token(const HttpRequest& request) {
  auto body = json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return json_error(400, "expected a JSON object");
  auto it = challenges_.find(string_field(body, "challenge_id"));
  if (it == challenges_.end()) return json_error(401, "unknown or used challenge");
  // The challenge is copied before erase because erasing invalidates the iterator; since it is
  // erased first, any failure below, a bad signature included, uses it up.
  const Challenge c = it->second;
  challenges_.erase(it);  // one attempt per challenge
  if (c.expires_at < now_seconds()) return json_error(401, "challenge expired");
  // Every echoed field must equal what challenge() issued, so the signature below is checked
  // against the exact stored message.
  if (string_field(body, "address") != c.address || string_field(body, "nonce") != c.nonce ||
      string_field(body, "message") != c.message || string_field(body, "origin") != c.origin ||
      string_field(body, "account_type") != "v1") {
    return json_error(401, "the token request does not match its challenge");
  }
  auto point = chain::cheetah::point_from_text(string_field(body, "public_key"));
  if (!point) return json_error(401, "invalid public key");
  // Ties the public key to the challenged address: the address derived from the key must equal it.
  if (chain::cheetah::address_text(*point) != c.address) {
    return json_error(401, "the public key does not hash to the address");
  }
  const json signature = body.value("signature", json::object());
  if (!signature.is_object()) return json_error(401, "invalid signature");
  // chal and sig are hex limb strings; a parse failure of either, or a non-object signature, gives
  // the same 401.
  auto chal = keys::limbs_from_hex(string_field(signature, "chal"), "the challenge");
  auto sig = keys::limbs_from_hex(string_field(signature, "sig"), "the signature");
  if (!chal || !sig) return json_error(401, "invalid signature");
  const std::vector<uint8_t> message(c.message.begin(), c.message.end());
  // Verification runs over the digest of the stored message's bytes, not over any text the client
  // sent.
  if (!chain::cheetah::verify_t8(*point, keys::message_digest(message), *chal, *sig)) {
    return json_error(401, "the signature does not verify");
  }
  const std::string session = random_token(24);
  // Sessions live only in this object's memory, while keys issued from them are written to the
  // database.
  sessions_[session] = c.address;
  auto response = json_response({{"ok", true}, {"address", c.address}});
  response.headers.push_back(
      {"Set-Cookie", std::string(kCookie) + "=" + session + "; Path=/; HttpOnly; SameSite=Strict"});
  log_("sign-in: " + c.address);
  return response;
}

HttpResponse Service::issue_key(const HttpRequest& request) {
  auto session = sessions_.find(session_cookie(request.header("cookie")));
  if (session == sessions_.end()) return json_error(401, "sign in first");
  auto body = json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return json_error(400, "expected a JSON object");
  const int64_t now = now_seconds();
  // The default expiry is the knob's lifetime capped at 720 hours; e.g. key_lifetime_s = 60 gives
  // now + 60.
  int64_t expires =
      now + std::min(kMaxKeyLifetime, knobs_.key_lifetime_s.value_or(kMaxKeyLifetime));
  if (body.contains("expires_at")) {
    auto asked = parse_utc_time(string_field(body, "expires_at"));
    // An unparseable or non-future time is refused; a later one cannot extend the default, since
    // the minimum is taken.
    if (!asked || *asked <= now)
      return json_error(400, "expires_at must be a future ISO-8601 time");
    expires = std::min(expires, *asked);
  }
  // A missing name becomes empty, and longer names are cut to 100 bytes.
  const std::string name = string_field(body, "name").substr(0, 100);
  // The clear key appears only in this response; only its digest is stored.
  const std::string key = settings_.key_prefix + "_" + random_token(24);
  const std::string id = random_token(8);
  ledger_.database()
      .prepare(
          "INSERT INTO api_keys(digest, id, account, name, expires_at) VALUES(?1, ?2, ?3, ?4, ?5)")
      .bind(1, key_digest(key))
      .bind(2, id)
      .bind(3, session->second)
      .bind(4, name)
      .bind(5, expires)
      .run();
  // A key handed out must outlive a kill, not wait for the next block's commit.
  ledger_.commit_pending();
  return json_response({{"key", key},
                        {"api_key",
                         {{"id", id},
                          {"name", name},
                          {"networks", json::array({"mainnet"})},
                          {"expires_at", utc_time_text(expires)}}}});
}

std::optional<std::string> Service::account_of(const HttpRequest& request) {
  const std::string header = request.header("authorization");
  // Only the exact prefix "Bearer " is accepted, and everything after its seven characters is
  // taken as the key.
  if (header.rfind("Bearer ", 0) != 0) return std::nullopt;
  auto q = ledger_.database().prepare("SELECT account, expires_at FROM api_keys WHERE digest=?1");
  q.bind(1, key_digest(header.substr(7)));
  if (!q.step()) return std::nullopt;
  const std::string account = q.text(0);
  const int64_t expires = q.integer(1);
  q.reset();
  // A key whose expiry equals the current second already counts as expired.
  if (expires <= now_seconds()) return std::nullopt;
  return account;
}

}  // namespace quillory::devnet
