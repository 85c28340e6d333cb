#pragma once

#include <string>
#include <string_view>

#include "provider_http.hpp"
#include "quillory/result.hpp"

// Submission of a signed transaction to Nockchain's public API through the provider's
// gRPC-web relay: the request body, where it goes, and what its answer means.
namespace quillory::cli {

inline constexpr const char* kSendMethod =
    "/nockchain.public.v2.NockchainService/WalletSendTransaction";

struct SendRequest {
  std::string tx_id;  // base58 id the raw transaction carries
  std::string body;   // one gRPC-web data frame holding WalletSendTransactionRequest
};

// The request for a signed transaction (base64 of its jam, wallet or raw form).
Result<SendRequest> send_request(std::string_view signed_base64);

// The relay's URL: the provider's origin (scheme, host and port) and the method path.
std::string send_url(const std::string& provider_base_url);

// The relay's answer read as nockchain_api::check_send_answer reads it.
Status check_send_answer(const HttpAnswer& answer);

}  // namespace quillory::cli
