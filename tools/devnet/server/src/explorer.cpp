// Plain HTML pages at the explorer's paths, so that the wallet's explorer links open something
// useful against the devnet.
#include "quillory/chain/digest.hpp"
#include "quillory/devnet/service.hpp"

namespace quillory::devnet {

namespace {

// Wraps content in a full page; the title is escaped here, so callers pass plain text, while
// content must already be escaped HTML.
std::string page(const std::string& title, const std::string& content) {
  return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
         html_escape(title) +
         " · devnet</title><style>body{font-family:sans-serif;margin:2em;max-width:70em}"
         "code{word-break:break-all}table{border-collapse:collapse}"
         "td,th{border:1px solid #8884;padding:.3em .6em;text-align:left}</style></head><body>"
         "<p><a href=\"/\">devnet</a></p><h1>" +
         html_escape(title) + "</h1>" + content + "</body></html>";
}

// Links to this explorer's own /tx/ page, which explorer_tx serves.
std::string tx_link(const std::string& id) {
  return "<a href=\"/tx/" + html_escape(id) + "\"><code>" + html_escape(id) + "</code></a>";
}

// Each note becomes one row: name as base58 first/last, nicks, origin page, and the spending
// transaction as a link or "no".
std::string notes_table(const std::vector<NoteRow>& notes) {
  if (notes.empty()) return "<p>None.</p>";
  std::string html =
      "<table><tr><th>Name</th><th>Nicks</th><th>Origin page</th><th>Spent</th></tr>";
  for (const auto& n : notes) {
    html += "<tr><td><code>" +
            html_escape(chain::to_b58(n.name.first) + "/" + chain::to_b58(n.name.last)) +
            "</code></td><td>" + std::to_string(n.assets) + "</td><td>" +
            std::to_string(n.origin_page) + "</td><td>" +
            (n.spent_tx.empty() ? std::string("no") : tx_link(n.spent_tx)) + "</td></tr>";
  }
  return html + "</table>";
}

}  // namespace

HttpResponse Service::explorer_address(const std::string& address) {
  // An empty address stands for the root page, which shows the tip and the latest blocks.
  if (address.empty()) {
    std::string html = "<p>Height " + std::to_string(ledger_.tip_height()) + ", tip <code>" +
                       html_escape(ledger_.tip_id()) +
                       "</code></p><h2>Latest blocks</h2><table>"
                       "<tr><th>Height</th><th>Id</th><th>Transactions</th></tr>";
    const uint64_t tip = ledger_.tip_height();
    // Walks down from the tip for at most 20 blocks; the h == 0 check stops before the unsigned
    // height wraps around. With tip 3 the rows are 3, 2, 1, 0.
    for (uint64_t h = tip, n = 0; n < 20; --h, ++n) {
      auto block = ledger_.block_at(h);
      // A missing block ends the table early.
      if (!block) break;
      std::string txs;
      for (const auto& id : block->tx_ids) txs += tx_link(id) + "<br>";
      html += "<tr><td>" + std::to_string(h) + "</td><td><code>" + html_escape(block->id) +
              "</code></td><td>" + txs + "</td></tr>";
      if (h == 0) break;
    }
    return html_response(page("Nockchain devnet", html + "</table>"));
  }
  // An address that yields no single-key first name gets a 404 page.
  auto first = single_key_first_name(address);
  if (!first) return html_response(page("Unknown address", "<p>Not an address.</p>"), 404);
  std::string html = "<p>Address <code>" + html_escape(address) +
                     "</code>; notes under its single-key lock have the first name <code>" +
                     html_escape(*first) + "</code>.</p><h2>Notes</h2>" +
                     notes_table(ledger_.notes_of(address, true)) + "<h2>Transactions</h2><ul>";
  // Transactions are looked up by that first name, not by the address text.
  for (const auto& tx : ledger_.transactions_touching({*first})) {
    html += "<li>" + tx_link(tx.tx_id) + " at height " +
            (tx.height ? std::to_string(*tx.height) : std::string("?")) + "</li>";
  }
  return html_response(page("Address", html + "</ul>"));
}

HttpResponse Service::explorer_tx(const std::string& id) {
  auto tx = ledger_.transaction(id);
  if (!tx) {
    return html_response(page("Unknown transaction", "<p>The devnet has not seen <code>" +
                                                         html_escape(id) + "</code>.</p>"),
                         404);
  }
  std::string html = "<p><code>" + html_escape(id) +
                     "</code></p><p>Status: " + html_escape(tx->status) +
                     (tx->height ? ", height " + std::to_string(*tx->height) : std::string()) +
                     ", fee " + std::to_string(tx->fee) + " nicks</p>";
  // A refusal reason is shown only when it is non-empty.
  if (!tx->reason.empty()) html += "<p>Refused: " + html_escape(tx->reason) + "</p>";
  html += "<h2>Inputs</h2>" + notes_table(ledger_.inputs_of(id)) + "<h2>Outputs</h2>" +
          notes_table(ledger_.outputs_of(id));
  return html_response(page("Transaction", html));
}

}  // namespace quillory::devnet
