#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <vector>

#include "quillory/chain/tx_file.hpp"
#include "quillory/result.hpp"

namespace quillory::tx {

// A transaction held for signers who sign elsewhere (a device, another program): it lists what
// each spend's signers must sign, takes their signatures back, and writes the wallet form.
class ParsedTransaction {
 public:
  // Wallet-form (or raw version-1) jam bytes.
  static Result<ParsedTransaction> parse(std::span<const uint8_t> jam);

  // {"input_count", "shape" (the form it arrived in), "tx_id", "version"}
  nlohmann::json info() const;
  // [{"name", "sig_hash" (base58 digest), "fee", "threshold", "pkhs", "signed_by"}], one per
  // version-1 spend whose revealed condition asks for key signatures.
  nlohmann::json get_signing_inputs() const;
  // [{"name", "pubkey" (point text), "chal", "sig" (eight 32-bit limbs each)}]. Each must verify
  // over its spend's signature hash with a key the spend lists, and no spend takes more than
  // its threshold; either every signature is applied or none.
  Status apply_signatures(const nlohmann::json& signatures);
  // The wallet form's jam, named by the current id.
  std::vector<uint8_t> to_bytes() const;

 private:
  explicit ParsedTransaction(std::unique_ptr<chain::DecodedTransaction> tx) : tx_(std::move(tx)) {}
  std::unique_ptr<chain::DecodedTransaction> tx_;
};

}  // namespace quillory::tx
