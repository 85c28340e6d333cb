#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "quillory/tx/notes.hpp"
#include "tx_support.hpp"

// The payment every transaction-engine benchmark measures, natively and in WebAssembly alike:
// 2,000 NOCK (about thirty of the largest notes) from a wallet of 10,000 notes of 1 to 100 NOCK.
namespace quillory::tx::bench {

inline const test::Key& owner() {
  static const auto key = test::test_key(21);
  return key;
}
inline const test::Key& payee() {
  static const auto key = test::test_key(23);
  return key;
}

inline const std::string& wallet_of_10k() {
  static const std::string notes = [] {
    nlohmann::json list = nlohmann::json::array();
    const auto lock = devnet::testkit::pkh_lock(1, std::span(&owner(), 1));
    for (uint64_t i = 0; i < 10000; ++i)
      list.push_back(test::note_json(lock, (1 + i % 100) * test::kNock, i));
    return list.dump();
  }();
  return notes;
}

inline std::vector<Recipient> payment() { return {{payee().address, 2000 * test::kNock}}; }

}  // namespace quillory::tx::bench
