// Transaction-file decoding must refuse or decode every payload without a fault, and whatever
// decodes must summarise, price and convert without one.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quillory/chain/fee.hpp"
#include "quillory/chain/tx_file.hpp"
#include "quillory/chain/tx_view.hpp"

using namespace quillory::chain;

namespace {

void exercise(const DecodedTransaction& tx) {
  (void)transaction_view(tx);
  (void)to_raw_jam(tx);
  (void)to_wallet_jam(tx);
  if (tx.form != TransactionForm::kRawTransactionV0) {
    auto words = count_words(tx.arena, tx.spends, std::nullopt);
    if (words) (void)minimum_fee(*words, std::nullopt);
    (void)count_words(tx.arena, tx.spends, 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (auto tx = decode_transaction_jam({data, size})) exercise(**tx);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto tx = decode_transaction_text(text)) exercise(**tx);
  return 0;
}
