/*
 * Wraps the shared quillory base64 decoder so that each decoding fault is reported with a
 * transaction-specific message.
 */
#include "quillory/chain/base64.hpp"

#include <string>

namespace quillory::chain {
namespace {

// Builds the message from the fault. A length fault quotes the size of the whole input, and a
// symbol fault quotes the symbol value and its offset. A kind outside the four cases falls through
// to the generic message.
std::string transaction_reason(std::string_view text, const Base64Fault& fault) {
  switch (fault.kind) {
    case Base64Fault::Kind::kLength:
      return "invalid length " + std::to_string(text.size());
    case Base64Fault::Kind::kPadding:
      return "invalid padding";
    case Base64Fault::Kind::kSymbol:
      return "invalid symbol " + std::to_string(fault.symbol) + " at offset " +
             std::to_string(fault.offset);
    case Base64Fault::Kind::kLastSymbol:
      return "invalid trailing bits";
  }
  return "invalid base64";
}

}  // namespace

Result<std::vector<uint8_t>> base64_decode(std::string_view text) {
  return quillory::base64_decode(text, transaction_reason);
}

}  // namespace quillory::chain
