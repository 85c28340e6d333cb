/*
 * Decides whether a WalletSendTransaction answer means the transaction was sent. It checks in
 * order: the HTTP status and content type, then the gRPC-web framing and grpc-status through
 * read_grpc_web, then the parsed protobuf response.
 */
#include "quillory/nockchain_api/send_answer.hpp"

#include <string>

#include "nockchain/public/v2/nockchain.pb.h"
#include "quillory/nockchain_api/grpc_web.hpp"

namespace quillory::nockchain_api {

Status check_send_answer(unsigned http_status, std::string_view content_type,
                         std::string_view body) {
  if (http_status < 200 || http_status >= 300 ||
      content_type.substr(0, 20) != "application/grpc-web") {
    return fail("Transaction service unavailable (HTTP " + std::to_string(http_status) +
                "). Check Activity before retrying.");
  }
  auto grpc = read_grpc_web(body);
  if (!grpc) return grpc.error();
  if (grpc->status != 0) {
    // Without a grpc-message the error falls back to "gRPC status N".
    return fail(grpc->message.empty() ? "gRPC status " + std::to_string(grpc->status)
                                      : grpc->message);
  }
  nockchain::public_::v2::WalletSendTransactionResponse response;
  // Exactly one data frame is required, so zero frames or several frames count as unreadable.
  if (grpc->data_frames != 1 || !response.ParseFromString(grpc->data))
    return fail("Transaction service sent an unreadable answer");
  if (response.has_error()) return fail(response.error().message());
  if (!response.has_ack()) return fail("Transaction service answered without a result");
  return {};
}

}  // namespace quillory::nockchain_api
