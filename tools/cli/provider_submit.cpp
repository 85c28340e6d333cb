/*
 * Turns a signed transaction into a gRPC-web request for the relay and reads the relay's answer.
 * send_request converts the input to the raw form, decodes its jam into a raw version-1
 * transaction, and converts that to the protobuf request carrying the transaction id. It then
 * frames the request as one data frame. send_url gives the address and check_send_answer reads the
 * reply.
 */
#include "provider_submit.hpp"

#include "nockchain/public/v2/nockchain.pb.h"
#include "quillory/chain/base64.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/nockchain_api/grpc_web.hpp"
#include "quillory/nockchain_api/raw_tx_proto.hpp"
#include "quillory/nockchain_api/send_answer.hpp"
#include "quillory/tx/engine.hpp"

namespace quillory::cli {

namespace api = nockchain::public_::v2;

Result<SendRequest> send_request(std::string_view signed_base64) {
  auto raw_base64 = tx::to_raw_tx_jam(signed_base64);
  if (!raw_base64) return raw_base64.error();
  auto jam = chain::base64_decode(*raw_base64);
  if (!jam) return jam.error();
  chain::Arena arena;
  auto noun = chain::cue(arena, *jam);
  if (!noun) return noun.error();
  auto raw = chain::decode_raw_tx_v1(arena, *noun);
  if (!raw) return raw.error();
  auto proto = nockchain_api::raw_tx_to_proto(arena, *raw);
  if (!proto) return proto.error();

  api::WalletSendTransactionRequest request;
  nockchain_api::set_hash(*request.mutable_tx_id(), raw->id);
  *request.mutable_raw_tx() = std::move(*proto);
  SendRequest out{chain::to_b58(raw->id), {}};
  nockchain_api::append_frame(out.body, nockchain_api::kDataFrame, request.SerializeAsString());
  return out;
}

std::string send_url(const std::string& provider_base_url) {
  const auto scheme_end = provider_base_url.find("://");
  const auto path_start = scheme_end == std::string::npos
                              ? std::string::npos
                              : provider_base_url.find('/', scheme_end + 3);
  return provider_base_url.substr(0, path_start) + kSendMethod;
}

Status check_send_answer(const HttpAnswer& answer) {
  return nockchain_api::check_send_answer(answer.status, answer.content_type, answer.body);
}

}  // namespace quillory::cli
