// The provider's JSON-RPC service, versions 0 ("/rpc") and 1 ("/rpc/v1").
#include <ctime>
#include <set>

#include "quillory/chain/digest.hpp"
#include "quillory/devnet/note_records.hpp"
#include "quillory/devnet/service.hpp"

namespace quillory::devnet {

using nlohmann::json;

namespace {

// Thrown by the method handlers and caught in Service::rpc, which turns it into a JSON-RPC error
// object in the response body.
struct RpcError {
  int code;
  std::string message;
};

// The methods of each version; getTip answers on both (the price read goes to version 0).
const std::set<std::string> kV0 = {"getNotes",           "getTransactionsByAddress",
                                   "getTransactionById", "getBlockchainMetrics",
                                   "getBlockByHeight",   "getTip"};
// A method listed in only one set is refused on the other version with a message naming the right
// one. Adding a method needs an entry here and a dispatch line in Service::call.
const std::set<std::string> kV1 = {"getNotesByAddress",        "getTip",
                                   "getTransactionSubmission", "getMempoolTransactionByTxid",
                                   "getAddressBook",           "saveAddressAlias",
                                   "deleteAddressAlias"};

// The first parameter object: params may be [object] or the object itself.
json param_object(const json& params) {
  // With this, "params":[{"address":"x"}] and "params":{"address":"x"} read alike. Any other
  // shape, including an empty array, gives an empty object and so a missing-parameter error later.
  if (params.is_array() && !params.empty() && params[0].is_object()) return params[0];
  if (params.is_object()) return params;
  return json::object();
}

std::string text_param(const json& params, const char* key) {
  const json p = param_object(params);
  auto it = p.find(key);
  // A missing key, a non-string value and an empty string all give the same -32602 error.
  if (it == p.end() || !it->is_string() || it->get<std::string>().empty()) {
    throw RpcError{-32602, std::string("Invalid params: ") + key + " is required"};
  }
  return it->get<std::string>();
}

std::string address_param(const json& params) {
  auto address = text_param(params, "address");
  // Only checks that the text decodes as base58; it returns the text as sent.
  if (!chain::from_b58(address)) throw RpcError{-32602, "Invalid params: invalid address"};
  return address;
}

json rpc_result(const json& id, json result) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

json rpc_failure(const json& id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

}  // namespace

HttpResponse Service::rpc(const HttpRequest& request, int version) {
  // Parses without exceptions. A bad body, a non-object, or a missing or non-string method all
  // give -32700 with a null id, because no id can be read yet.
  auto envelope = json::parse(request.body, nullptr, false);
  if (envelope.is_discarded() || !envelope.is_object() || !envelope["method"].is_string()) {
    return json_response(rpc_failure(nullptr, -32700, "Parse error"));
  }
  // id defaults to null when absent, and params defaults to an empty array, which param_object
  // treats as no parameters.
  const json id = envelope.value("id", json(nullptr));
  const std::string method = envelope["method"].get<std::string>();
  const json params = envelope.value("params", json::array());

  // Only the price read goes without a key; a key that is sent must be valid.
  std::string account;
  // The test does not check the version, so getTip without an authorization header passes on both
  // versions. A bad or expired key gets HTTP 401 from json_error, not a JSON-RPC error object.
  const bool price_read = method == "getTip" && request.header("authorization").empty();
  if (!price_read) {
    auto owner = account_of(request);
    if (!owner) return json_error(401, "invalid or expired API key");
    account = *owner;
  }
  // Only RpcError is caught here. Other exceptions, such as std::stoll overflowing in
  // delete_alias, reach Service::handle and become a 500.
  try {
    return json_response(rpc_result(id, call(method, params, version, account)));
  } catch (const RpcError& e) {
    return json_response(rpc_failure(id, e.code, e.message));
  }
}

json Service::call(const std::string& method, const json& params, int version,
                   const std::string& account) {
  const auto& served = version == 0 ? kV0 : kV1;
  if (!served.contains(method)) {
    // For example, getNotesByAddress sent to /rpc gets "Method not found: getNotesByAddress is
    // served on RPC v1".
    if ((version == 0 ? kV1 : kV0).contains(method)) {
      throw RpcError{-32601, "Method not found: " + method + " is served on RPC v" +
                                 std::to_string(version == 0 ? 1 : 0)};
    }
    throw RpcError{-32601, "Method not found: " + method};
  }
  if (method == "getNotes") return get_notes(params);
  if (method == "getNotesByAddress") return get_notes_by_address(params);
  if (method == "getTip") return get_tip();
  if (method == "getTransactionsByAddress") return transactions_by_address(params);
  if (method == "getTransactionById") return transaction_by_id(params);
  if (method == "getTransactionSubmission") return transaction_submission(params);
  if (method == "getMempoolTransactionByTxid") return mempool_transaction(params);
  if (method == "getBlockchainMetrics") return metrics();
  if (method == "getBlockByHeight") return block_by_height(params);
  if (method == "getAddressBook") return address_book(account);
  if (method == "saveAddressAlias") return save_alias(params, account);
  // Only deleteAddressAlias reaches this line, because the served-set check above leaves no other
  // name. A method added to a set without its own line here would land in delete_alias.
  return delete_alias(params, account);
}

json Service::get_notes(const json& params) {
  const auto address = address_param(params);
  json notes = json::array();
  uint64_t nicks = 0;
  for (const auto& row : ledger_.notes_of(address)) {
    nicks += row.assets;
    notes.push_back(note_record(row));
  }
  return {{"address", address}, {"nicks", nicks}, {"notes", notes}};
}

json Service::get_notes_by_address(const json& params) {
  json notes = json::array();
  for (const auto& row : ledger_.notes_of(address_param(params))) notes.push_back(note_record(row));
  return notes;
}

json Service::get_tip() {
  json out = {{"height", ledger_.tip_height()}, {"id", ledger_.tip_id()}};
  if (settings_.price) out["price"] = *settings_.price;
  return out;
}

// Builds the history shape shared by the transaction methods; inputs and outputs are each wrapped
// as {"note": ...}. The timestamp is the block's when the transaction has a height and that block
// is found, otherwise the time it was received. Only status "block" is mapped, to "confirmed";
// others pass through.
json Service::history_record(const TxRecord& tx) {
  json inputs = json::array();
  for (const auto& row : ledger_.inputs_of(tx.tx_id))
    inputs.push_back({{"note", history_note(row)}});
  json outputs = json::array();
  for (const auto& row : ledger_.outputs_of(tx.tx_id)) {
    outputs.push_back({{"note", history_note(row)}});
  }
  auto block = tx.height ? ledger_.block_at(*tx.height) : std::nullopt;
  // The amount is left to the reader: it depends on whose history this is.
  return {{"txId", tx.tx_id},
          {"type", "self"},
          {"amount", 0},
          {"fee", tx.fee},
          {"timestamp", block ? block->timestamp : tx.received_at},
          {"blockHeight", tx.height ? json(*tx.height) : json(nullptr)},
          {"status", tx.status == "block" ? "confirmed" : tx.status},
          {"counterparties", json::array()},
          {"inputs", inputs},
          {"outputs", outputs}};
}

json Service::transactions_by_address(const json& params) {
  const auto address = address_param(params);
  // History is looked up by the address's single-key first name only, and that name is echoed back
  // as the owned names.
  const auto first = *single_key_first_name(address);
  json transactions = json::array();
  for (const auto& tx : ledger_.transactions_touching({first})) {
    transactions.push_back(history_record(tx));
  }
  return {{"transactions", transactions}, {"ownedFirstNames", json::array({first})}};
}

json Service::transaction_by_id(const json& params) {
  const auto id = text_param(params, "id");
  auto tx = ledger_.transaction(id);
  if (!tx) throw RpcError{-32004, "Transaction not found"};
  json record = history_record(*tx);
  const uint64_t tip = ledger_.tip_height();
  // The count includes the block itself: at height 8 with the tip at 10 it is 10 - 8 + 1 = 3. A
  // transaction with no height gets 0.
  record["confirmations"] = tx->height ? tip - *tx->height + 1 : 0;
  // Overrides history_record's status, so any status other than block or mempool reads as
  // rejected.
  record["status"] = tx->status == "block"     ? "confirmed"
                     : tx->status == "mempool" ? "pending"
                                               : "rejected";
  if (!tx->reason.empty()) record["reason"] = tx->reason;
  return record;
}

json Service::transaction_submission(const json& params) {
  const auto id = text_param(params, "txId");
  auto tx = ledger_.transaction(id);
  if (!tx) {
    // An unknown id is not an error here; the caller is told it is untracked.
    return {{"txId", id}, {"tracked", false}, {"checkFailed", false}, {"status", "unknown"}};
  }
  const std::string status = tx->status == "block"     ? "confirmed"
                             : tx->status == "mempool" ? "accepted"
                                                       : "rejected";
  json out = {{"txId", id}, {"tracked", true}, {"checkFailed", false}, {"status", status}};
  if (tx->height) out["blockHeight"] = *tx->height;
  if (!tx->reason.empty()) out["reason"] = tx->reason;
  return out;
}

json Service::mempool_transaction(const json& params) {
  const auto id = text_param(params, "transactionId");
  auto tx = ledger_.transaction(id);
  // A known transaction that has left the mempool, whether mined or refused, gets the same error
  // as an unknown one.
  if (!tx || tx->status != "mempool") throw RpcError{-32004, "Transaction not found in mempool"};
  return {{"transaction", {{"id", id}, {"fee", tx->fee}, {"receivedAt", tx->received_at}}}};
}

json Service::metrics() {
  const auto totals = ledger_.totals();
  return {{"blockHeight", ledger_.tip_height()},
          {"totalTransactions", totals.transactions},
          {"totalAddresses", totals.addresses},
          {"networkHashrate", 0},
          {"difficulty", 0},
          {"lastBlockTime", totals.last_block_time}};
}

json Service::block_by_height(const json& params) {
  const json p = param_object(params);
  // Only a non-negative JSON integer is accepted; -1, 2.5 and "7" are all refused.
  if (!p.contains("height") || !p["height"].is_number_unsigned()) {
    throw RpcError{-32602, "Invalid params: height is required"};
  }
  auto block = ledger_.block_at(p["height"].get<uint64_t>());
  if (!block) throw RpcError{-32004, "Block not found"};
  return {{"height", block->height},
          {"id", block->id},
          {"parent", block->parent},
          {"timestamp", block->timestamp},
          {"transactions", block->tx_ids}};
}

json Service::address_book(const std::string& account) {
  json entries = json::array();
  // Entries come out in row-id order, with ids sent as strings, which delete_alias accepts back.
  auto q = ledger_.database().prepare(
      "SELECT id, alias, address FROM aliases WHERE account=?1 ORDER BY id");
  q.bind(1, account);
  while (q.step()) {
    entries.push_back(
        {{"id", std::to_string(q.integer(0))}, {"alias", q.text(1)}, {"address", q.text(2)}});
  }
  return {{"entries", entries}};
}

json Service::save_alias(const json& params, const std::string& account) {
  const auto address = text_param(params, "address");
  const auto alias = text_param(params, "alias");
  // Both limits count bytes, not characters.
  if (alias.size() > 200 || address.size() > 200)
    throw RpcError{-32602, "Invalid params: too long"};
  // Saving an address already in this account's book replaces its alias rather than adding a row.
  // The ON CONFLICT target needs a uniqueness rule on (account, address) in the aliases table.
  ledger_.database()
      .prepare(
          "INSERT INTO aliases(account, address, alias) VALUES(?1, ?2, ?3) "
          "ON CONFLICT(account, address) DO UPDATE SET alias=?3")
      .bind(1, account)
      .bind(2, address)
      .bind(3, alias)
      .run();
  // Address-book edits are stored at once, not with the next block.
  ledger_.commit_pending();
  // Returns the whole updated book, not just the saved entry.
  return address_book(account);
}

json Service::delete_alias(const json& params, const std::string& account) {
  const json p = param_object(params);
  std::string id;
  if (p.contains("id") && p["id"].is_string()) id = p["id"].get<std::string>();
  if (p.contains("id") && p["id"].is_number_integer()) id = std::to_string(p["id"].get<int64_t>());
  // Only digits are accepted, so an integer -3 becomes "-3" and is refused. A digit string too
  // long for int64 passes this check, and std::stoll then throws.
  if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
    throw RpcError{-32602, "Invalid params: id is required"};
  }
  // Because the delete is scoped by account, an id from another account deletes nothing and
  // reports deleted false.
  auto del = ledger_.database().prepare("DELETE FROM aliases WHERE account=?1 AND id=?2");
  del.bind(1, account).bind(2, static_cast<int64_t>(std::stoll(id))).run();
  // Read straight after the DELETE, before commit_pending, so the count belongs to that statement.
  const bool deleted = ledger_.database().changes() > 0;
  ledger_.commit_pending();
  return {{"deleted", deleted}};
}

}  // namespace quillory::devnet
