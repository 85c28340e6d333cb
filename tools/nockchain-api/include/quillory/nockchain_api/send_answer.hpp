#pragma once

#include <string_view>

#include "quillory/result.hpp"

namespace quillory::nockchain_api {

// A WalletSendTransaction answer counts as sent only with HTTP 2xx, a gRPC-web content type,
// grpc-status 0, exactly one data frame and an ack result. A non-gRPC answer fails with
// "Transaction service unavailable (HTTP N). Check Activity before retrying."; the node's own
// refusals (an error in an OK body) fail with its message.
Status check_send_answer(unsigned http_status, std::string_view content_type,
                         std::string_view body);

}  // namespace quillory::nockchain_api
