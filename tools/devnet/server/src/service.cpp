/*
 * Answers every HTTP request of the devnet. handle first lets a configured fault replace the
 * answer; otherwise route picks a handler by method and path. Any escaping exception becomes a
 * JSON 500, provider paths get the latency knob, and the outcome is logged. Handlers cover the
 * /devnet/ developer endpoints, both JSON-RPC versions, key-proof authentication, the two
 * gRPC-style transaction paths and the explorer pages. Knobs set through /devnet/knobs, with the
 * price in settings_, are state that handle, injected_fault, status and getTip read.
 */
#include "quillory/devnet/service.hpp"

#include <algorithm>
#include <ctime>

#include "quillory/chain/digest.hpp"
#include "quillory/devnet/note_records.hpp"

namespace quillory::devnet {

using nlohmann::json;

namespace {

bool starts_with(const std::string& text, const std::string& prefix) {
  // rfind starting at position 0 can only match at the start, so this is a prefix test.
  return text.rfind(prefix, 0) == 0;
}

// Provider paths: what a real provider serves. Faults are injected only here.
bool provider_path(const std::string& path) {
  // Latency and injected faults apply only to these prefixes; /devnet/ and explorer paths are
  // never faulted or slowed by the knobs.
  return starts_with(path, "/rpc") || starts_with(path, "/auth/") ||
         starts_with(path, "/nockchain.public.v2.");
}

int64_t now_seconds() { return static_cast<int64_t>(::time(nullptr)); }

std::optional<json> parse_json(const std::string& body) {
  auto parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

HttpResponse fault_page(unsigned status) {
  // Any status other than 502 is titled Internal Server Error; injected_fault passes only 500 or
  // 502.
  const std::string title =
      std::to_string(status) + (status == 502 ? " Bad Gateway" : " Internal Server Error");
  return html_response("<html><head><title>" + title + "</title></head><body><h1>" + title +
                           "</h1><p>devnet: injected fault</p></body></html>",
                       status);
}

}  // namespace

Service::Service(Ledger& ledger, ServiceSettings settings, Log log)
    : ledger_(ledger), settings_(std::move(settings)), log_(std::move(log)) {
  create_tables();
}

HttpResponse Service::handle(const HttpRequest& request) {
  HttpResponse response;
  try {
    // A fault answer skips routing entirely, so the request does nothing to the ledger.
    if (auto fault = injected_fault(request)) {
      response = std::move(*fault);
    } else {
      response = route(request);
    }
  } catch (const std::exception& e) {
    response = json_error(500, std::string("devnet internal error: ") + e.what());
  }
  // Latency is added after routing, on top of any delay already set. A timeout fault therefore
  // waits timeoutMs plus latencyMs, and errors and faults on provider paths are slowed as well.
  if (provider_path(request.path)) response.delay_ms += knobs_.latency_ms;
  log_(request.method + " " + request.path + " -> " + std::to_string(response.status));
  return response;
}

std::optional<HttpResponse> Service::injected_fault(const HttpRequest& request) {
  // A fault fires only with a mode set, a nonzero count and a provider path that starts with
  // failPath. An empty failPath matches every provider path.
  if (knobs_.fail.empty() || knobs_.fail_count == 0 || !provider_path(request.path) ||
      !starts_with(request.path, knobs_.fail_path)) {
    return std::nullopt;
  }
  // kind is copied before clearing, so the request that uses up the count still gets the fault.
  // With count 2, two requests fail and then fail is cleared. The -1 stored when no count is given
  // is never decremented, so that fault lasts until the knobs change.
  const std::string kind = knobs_.fail;
  // A counted fault switches itself off after its last request.
  if (knobs_.fail_count > 0 && --knobs_.fail_count == 0) knobs_.fail.clear();
  if (kind == "500" || kind == "502") return fault_page(kind == "500" ? 500 : 502);
  if (kind == "401") return json_error(401, "invalid or expired API key");
  if (kind == "malformed") {
    HttpResponse r;
    // The body stops mid-object so clients get JSON they cannot parse; status and content type
    // stay at HttpResponse's defaults.
    r.body = "{\"jsonrpc\": \"2.0\", \"result\": ";
    return r;
  }
  if (kind == "timeout") {
    HttpResponse r = json_error(504, "devnet: injected time-out");
    r.delay_ms = knobs_.timeout_ms;
    return r;
  }
  return std::nullopt;
}

HttpResponse Service::route(const HttpRequest& request) {
  const std::string& p = request.path;
  const bool post = request.method == "POST";
  // HEAD is routed exactly like GET.
  const bool get = request.method == "GET" || request.method == "HEAD";

  if (post && p == "/devnet/faucet") return faucet(request);
  if (post && p == "/devnet/mine") return mine_endpoint(request);
  if (post && p == "/devnet/submit") return submit(request);
  if (post && p == "/devnet/knobs") return set_knobs(request);
  if (get && p == "/devnet/status") return status();
  // 14 and 11 are the lengths of "/devnet/notes/" and "/devnet/tx/", so the rest of the path is
  // the address or id; 9 and 4 below do the same for the explorer.
  if (get && starts_with(p, "/devnet/notes/")) return notes(p.substr(14));
  if (get && starts_with(p, "/devnet/tx/")) return tx_status(p.substr(11));

  if (post && (p == "/rpc" || p == "/rpc/" || p == "/rpc/v0")) return rpc(request, 0);
  if (post && (p == "/rpc/v1" || p == "/rpc/v1/")) return rpc(request, 1);

  if (post && p == "/auth/keyproof/challenge") return challenge(request);
  if (post && p == "/auth/keyproof/token") return token(request);
  if (post && p == "/auth/keys") return issue_key(request);

  if (post && p == "/nockchain.public.v2.NockchainService/WalletSendTransaction") {
    return grpc_send(request);
  }
  if (post && p == "/nockchain.public.v2.NockchainService/TransactionAccepted") {
    return grpc_accepted(request);
  }

  if (get && starts_with(p, "/address/")) return explorer_address(p.substr(9));
  if (get && starts_with(p, "/tx/")) return explorer_tx(p.substr(4));
  // The root page is the explorer's address page with an empty address.
  if (get && p == "/") return explorer_address("");
  return json_error(404, "no such endpoint: " + request.method + " " + p);
}

BlockRow Service::mine() {
  // Each block is stamped with wall-clock seconds, and each transaction the ledger dropped is
  // logged on its own line.
  auto block = ledger_.produce_block(now_seconds());
  log_("block " + std::to_string(block.height) + " " + block.id + ": " +
       std::to_string(block.tx_ids.size()) + " transactions, " + std::to_string(block.minted) +
       " faucet notes");
  for (const auto& refused : block.refused) log_("  dropped " + refused);
  return block;
}

// ---- developer endpoints -------------------------------------------------------------------

HttpResponse Service::faucet(const HttpRequest& request) {
  // amount must be a non-negative JSON integer; floats and negative numbers get 400.
  auto body = parse_json(request.body);
  if (!body || !body->is_object() || !(*body)["address"].is_string() ||
      !(*body)["amount"].is_number_unsigned()) {
    return json_error(400, "expected {\"address\": text, \"amount\": nicks}");
  }
  const auto address = (*body)["address"].get<std::string>();
  const auto amount = (*body)["amount"].get<uint64_t>();
  if (auto queued = ledger_.faucet(address, amount); !queued) {
    return json_error(400, queued.message());
  }
  log_("faucet: " + std::to_string(amount) + " nicks to " + address);
  // The reported height is one past the tip, which is the next block to be produced.
  return json_response({{"queued", true},
                        {"address", address},
                        {"amount", amount},
                        {"height", ledger_.tip_height() + 1}});
}

HttpResponse Service::mine_endpoint(const HttpRequest& request) {
  uint64_t count = 1;
  // An empty body mines one block, and so does a body without count. A given count must be 1 to
  // 1000.
  if (!request.body.empty()) {
    auto body = parse_json(request.body);
    if (!body || !body->is_object() ||
        (body->contains("count") && !(*body)["count"].is_number_unsigned())) {
      return json_error(400, "expected {\"count\": n} or no body");
    }
    count = body->value("count", uint64_t{1});
    if (count == 0 || count > 1000) return json_error(400, "count must be 1 to 1000");
  }
  json blocks = json::array();
  for (uint64_t i = 0; i < count; ++i) {
    const auto block = mine();
    blocks.push_back({{"height", block.height},
                      {"id", block.id},
                      {"transactions", block.tx_ids},
                      {"dropped", block.refused},
                      {"faucetNotes", block.minted}});
  }
  return json_response({{"blocks", blocks}});
}

HttpResponse Service::notes(const std::string& address) {
  if (!chain::from_b58(address)) return json_error(400, "invalid address: " + address);
  json out = json::array();
  for (const auto& row : ledger_.notes_of(address)) out.push_back(note_record(row));
  return json_response(out);
}

HttpResponse Service::submit(const HttpRequest& request) {
  // The body is taken as raw transaction bytes, not JSON. A refused transaction is still answered
  // through json_response with accepted false, not as an HTTP error.
  const std::vector<uint8_t> bytes(request.body.begin(), request.body.end());
  const auto outcome = ledger_.submit(bytes);
  if (!outcome.accepted) log_("refused " + outcome.tx_id + ": " + outcome.reason);
  return json_response({{"accepted", outcome.accepted},
                        {"txId", outcome.tx_id.empty() ? json(nullptr) : json(outcome.tx_id)},
                        {"reason", outcome.reason.empty() ? json(nullptr) : json(outcome.reason)}});
}

HttpResponse Service::tx_status(const std::string& id) {
  auto tx = ledger_.transaction(id);
  if (!tx) return json_error(404, "unknown transaction " + id);
  // Unlike the RPC, this reports the stored status as it is, plus the raw jam in lowercase hex.
  return json_response(
      {{"txId", tx->tx_id},
       {"status", tx->status},
       {"height", tx->height ? json(*tx->height) : json(nullptr)},
       {"reason", tx->reason.empty() ? json(nullptr) : json(tx->reason)},
       {"rawTxJamHex", hex_of(std::string(tx->raw_jam.begin(), tx->raw_jam.end()))}});
}

HttpResponse Service::status() {
  json mempool = json::array();
  for (const auto& tx : ledger_.mempool()) mempool.push_back(tx.tx_id);
  json refused = json::array();
  // Only the 20 most recently refused transactions, newest first by seq.
  auto q = ledger_.database().prepare(
      "SELECT id, reason FROM txs WHERE status='refused' ORDER BY seq DESC LIMIT 20");
  while (q.step()) refused.push_back({{"txId", q.text(0)}, {"reason", q.text(1)}});
  return json_response(
      {{"height", ledger_.tip_height()},
       {"tipId", ledger_.tip_id()},
       {"activationHeight", ledger_.activation_height()},
       {"blockIntervalSeconds", settings_.block_interval_s},
       {"mempool", mempool},
       {"pendingFaucetNotes", ledger_.pending_mints()},
       {"recentlyRefused", refused},
       {"price", settings_.price ? json(*settings_.price) : json(nullptr)},
       {"knobs",
        {{"latencyMs", knobs_.latency_ms},
         {"fail", knobs_.fail},
         {"failCount", knobs_.fail_count},
         {"keyLifetimeSeconds",
          knobs_.key_lifetime_s ? json(*knobs_.key_lifetime_s) : json(nullptr)}}}});
}

HttpResponse Service::set_knobs(const HttpRequest& request) {
  auto body = parse_json(request.body);
  if (!body || !body->is_object()) return json_error(400, "expected a JSON object");
  // get<unsigned> on a wrong type throws json::exception, which is answered with 400. Knobs that
  // apply_knobs set before the bad value stay set.
  try {
    return apply_knobs(*body);
  } catch (const json::exception& e) {
    return json_error(400, std::string("invalid knob value: ") + e.what());
  }
}

HttpResponse Service::apply_knobs(const json& body) {
  if (body.contains("latencyMs")) knobs_.latency_ms = body.at("latencyMs").get<unsigned>();
  if (body.contains("timeoutMs")) knobs_.timeout_ms = body.at("timeoutMs").get<unsigned>();
  if (body.contains("fail")) {
    const auto& fail = body.at("fail");
    const std::string mode = fail.is_string() ? fail.get<std::string>() : "";
    static const std::set<std::string> kModes = {"", "500", "502", "401", "timeout", "malformed"};
    if (!kModes.contains(mode)) {
      return json_error(400, "fail must be one of 500, 502, 401, timeout, malformed or null");
    }
    knobs_.fail = mode;
    // Setting fail always resets count and failPath. count defaults to -1, meaning no limit, and
    // failPath defaults to empty, meaning every provider path. A null or other non-string fail
    // turns faults off.
    knobs_.fail_count = body.value("count", -1);
    const auto path = body.find("failPath");
    knobs_.fail_path = path != body.end() && path->is_string() ? path->get<std::string>() : "";
  }
  if (body.contains("keyLifetimeSeconds")) {
    const auto& lifetime = body.at("keyLifetimeSeconds");
    if (lifetime.is_null()) {
      knobs_.key_lifetime_s.reset();
    } else if (lifetime.is_number_unsigned() && lifetime.get<uint64_t>() >= 1) {
      // Capped at 720 hours; 0 or a non-integer value is refused.
      knobs_.key_lifetime_s =
          static_cast<int64_t>(std::min(lifetime.get<uint64_t>(), uint64_t{720 * 3600}));
    } else {
      return json_error(400, "keyLifetimeSeconds must be a positive number of seconds or null");
    }
  }
  if (body.contains("price")) {
    const auto& price = body.at("price");
    // Any non-number, null included, clears the price, so getTip then answers without a price
    // field.
    if (price.is_number()) {
      settings_.price = price.get<double>();
    } else {
      settings_.price.reset();
    }
  }
  // Answers with the full status so the caller sees the knobs as they now stand.
  return status();
}

}  // namespace quillory::devnet
