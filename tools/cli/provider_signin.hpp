#pragma once

#include <cstdint>
#include <string>

#include "provider_http.hpp"
#include "quillory/keys/wallet.hpp"
#include "quillory/result.hpp"

// The provider's Keyproof V1 sign-in, as the desktop interface does it: a challenge checked
// field by field, a login text the wallet builds itself and compares with the challenge's,
// the signature made with the wallet's key, the token exchange, then an API key.
namespace quillory::cli {

struct ApiCredential {
  std::string key;
  std::string id;
  std::string expires_at;
};

// "Invalid Keyproof V1 login challenge" unless the challenge passes every check at `now`.
Status check_challenge(const std::string& challenge_json, const std::string& address,
                       std::int64_t now);

// The text the wallet signs for `challenge_json` (checked first).
std::string login_message(const std::string& address, const std::string& origin,
                          const std::string& nonce, std::int64_t issued_at);

Result<ApiCredential> sign_in(ProviderHttp& http, const keys::Wallet& wallet,
                              const std::string& origin);

}  // namespace quillory::cli
