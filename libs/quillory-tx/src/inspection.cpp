#include "quillory/chain/tx_view.hpp"
#include "quillory/tx/review.hpp"

namespace quillory::tx {

namespace {

using nlohmann::json;

json pkh_of(const json& m, const json& hashes) {
  return {{"pkh", {{"m", m}, {"pubkeyHashes", hashes}}}};
}

// The first key-hash primitive of a lock as the view writes it: a version-0 lock {"m", "keys"},
// a primitive {"pkh": {"m", "h"}}, or lists of them (conditions of primitives).
json pkh_summary(const json& lock) {
  if (lock.is_object() && lock.contains("m") && lock.contains("keys")) {
    return pkh_of(lock["m"], lock["keys"]);
  }
  if (lock.is_object() && lock.contains("pkh")) {
    const json& p = lock["pkh"];
    if (p.is_object() && p.contains("m") && p.contains("h")) return pkh_of(p["m"], p["h"]);
  }
  if (lock.is_array()) {
    for (const json& item : lock) {
      json found = pkh_summary(item);
      if (!found.is_null()) return found;
    }
  }
  return nullptr;
}

void summarise_locks(json& items) {
  for (json& item : items) {
    json summary = pkh_summary(item.value("lock", json()));
    if (summary.is_null()) {
      item.erase("lock");
    } else {
      item["lock"] = std::move(summary);
    }
  }
}

}  // namespace

json inspection(const chain::DecodedTransaction& tx) {
  json view = chain::transaction_view(tx);
  summarise_locks(view["spends"]);
  summarise_locks(view["outputs"]);
  return view;
}

}  // namespace quillory::tx
