#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "quillory/devnet/http.hpp"
#include "quillory/devnet/ledger.hpp"

// Everything the devnet answers over HTTP: the provider's JSON-RPC (versions 0 and 1), its
// accounts API, the gRPC-web relay to the public API, the explorer pages and the developer
// endpoints. One instance serves one ledger on one thread.
namespace quillory::devnet {

// Faults a test can ask the provider paths to show (never the developer endpoints).
struct Knobs {
  unsigned latency_ms = 0;
  std::string fail;    // "", "500", "502", "401", "timeout" or "malformed"
  int fail_count = 0;  // how many requests still fail; negative: all of them
  // Only provider paths beginning with this fail (empty: every provider path), so that a test
  // can fault one endpoint while the wallet's background reads go on around it.
  std::string fail_path;
  unsigned timeout_ms = 35000;
  // Keys issued from now on live at most this long (seconds), so that a wallet meets a
  // credential close to its end; none: the usual 720 hours.
  std::optional<int64_t> key_lifetime_s;
};

struct ServiceSettings {
  std::optional<double> price = 0.01;  // USD per NOCK; none switches the price off
  std::string key_prefix = "dn";       // API keys begin with these two letters and "_"
  unsigned block_interval_s = 5;
  std::string base_url = "http://127.0.0.1:27100";
};

class Service {
 public:
  using Log = std::function<void(const std::string&)>;
  Service(Ledger& ledger, ServiceSettings settings, Log log);

  HttpResponse handle(const HttpRequest& request);
  // Makes one block and logs it; the program's timer and POST /devnet/mine call this.
  BlockRow mine();

  Knobs& knobs() { return knobs_; }
  const ServiceSettings& settings() const { return settings_; }

 private:
  HttpResponse route(const HttpRequest& request);
  std::optional<HttpResponse> injected_fault(const HttpRequest& request);

  // Developer endpoints.
  HttpResponse faucet(const HttpRequest& request);
  HttpResponse mine_endpoint(const HttpRequest& request);
  HttpResponse notes(const std::string& address);
  HttpResponse submit(const HttpRequest& request);
  HttpResponse tx_status(const std::string& id);
  HttpResponse status();
  HttpResponse set_knobs(const HttpRequest& request);
  HttpResponse apply_knobs(const nlohmann::json& body);

  // JSON-RPC.
  HttpResponse rpc(const HttpRequest& request, int version);
  nlohmann::json call(const std::string& method, const nlohmann::json& params, int version,
                      const std::string& account);
  nlohmann::json get_notes(const nlohmann::json& params);
  nlohmann::json get_notes_by_address(const nlohmann::json& params);
  nlohmann::json get_tip();
  nlohmann::json transactions_by_address(const nlohmann::json& params);
  nlohmann::json transaction_by_id(const nlohmann::json& params);
  nlohmann::json transaction_submission(const nlohmann::json& params);
  nlohmann::json mempool_transaction(const nlohmann::json& params);
  nlohmann::json metrics();
  nlohmann::json block_by_height(const nlohmann::json& params);
  nlohmann::json address_book(const std::string& account);
  nlohmann::json save_alias(const nlohmann::json& params, const std::string& account);
  nlohmann::json delete_alias(const nlohmann::json& params, const std::string& account);
  nlohmann::json history_record(const TxRecord& tx);

  // Accounts API.
  HttpResponse challenge(const HttpRequest& request);
  HttpResponse token(const HttpRequest& request);
  HttpResponse issue_key(const HttpRequest& request);
  // The account (address) a bearer key belongs to, if the key is known and unexpired.
  std::optional<std::string> account_of(const HttpRequest& request);
  std::string random_token(std::size_t bytes);

  // gRPC-web relay.
  HttpResponse grpc_send(const HttpRequest& request);
  HttpResponse grpc_accepted(const HttpRequest& request);

  // Explorer.
  HttpResponse explorer_address(const std::string& address);
  HttpResponse explorer_tx(const std::string& id);

  void create_tables();

  Ledger& ledger_;
  ServiceSettings settings_;
  Log log_;
  Knobs knobs_;
  std::random_device random_;

  struct Challenge {
    std::string address;
    std::string nonce;
    std::string message;
    std::string origin;
    int64_t expires_at = 0;
  };
  std::map<std::string, Challenge> challenges_;  // by challenge id
  std::map<std::string, std::string> sessions_;  // cookie value -> address
};

}  // namespace quillory::devnet
