#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "quillory/chain/types.hpp"
#include "quillory/devnet/rules.hpp"
#include "quillory/devnet/sqlite.hpp"
#include "quillory/result.hpp"

// The devnet's ledger: notes, blocks and transactions in one SQLite file. Everything a block
// changes is written in one SQLite transaction, so a kill at any moment loses at most the
// block being written. Transactions waiting for a block, refusals and faucet mints are
// written into that same transaction as they arrive (one commit per block, not one per
// submission): a clean stop commits them so that they survive a restart, a kill loses them
// with the block they were waiting for.
namespace quillory::devnet {

struct GenesisCredit {
  std::string address;
  uint64_t nicks = 0;
};

struct LedgerSettings {
  std::filesystem::path data_dir;
  uint64_t start_height = 0;
  uint64_t activation_height = 0;
  std::vector<GenesisCredit> genesis;
  std::vector<uint8_t> genesis_notes_jam;  // the jam of a list of version-1 notes, or empty
};

struct SubmitOutcome {
  bool accepted = false;
  std::string tx_id;   // the id the transaction carries (empty when it does not decode)
  std::string reason;  // every failed rule, empty when accepted
  bool already_known = false;
};

struct TxRecord {
  std::string tx_id;
  std::string status;  // "mempool", "block" or "refused"
  std::optional<uint64_t> height;
  std::string reason;
  std::vector<uint8_t> raw_jam;
  int64_t received_at = 0;  // unix seconds
  uint64_t fee = 0;
};

struct NoteRow {
  chain::Name name;
  uint64_t origin_page = 0;
  uint64_t assets = 0;
  bool is_coinbase = false;
  std::optional<uint64_t> spent_height;
  std::string spent_tx;
  std::string created_tx;         // empty for genesis notes; a faucet note's block coinbase
  std::vector<uint8_t> note_jam;  // the jam of the version-1 note
};

struct BlockRow {
  uint64_t height = 0;
  std::string id;
  std::string parent;
  int64_t timestamp = 0;
  std::vector<std::string> tx_ids;
  std::vector<std::string> refused;  // mempool transactions dropped when the block was made
  uint64_t minted = 0;               // faucet notes created (the coinbase's outputs)
};

class Ledger {
 public:
  // Opens or creates the ledger in settings.data_dir. A fresh ledger gets its genesis block at
  // the start height; an existing one keeps its own history and ignores the genesis options.
  static Result<std::unique_ptr<Ledger>> open(const LedgerSettings& settings);
  ~Ledger();

  // Validates as block processing would at the next height, fee included; a valid
  // transaction waits for the next block, an invalid one is recorded as refused.
  SubmitOutcome submit(std::span<const uint8_t> raw_tx_jam);

  // A note of `nicks` under the address's single-key lock, created in the next block as an
  // output of that block's coinbase transaction.
  Status faucet(const std::string& address, uint64_t nicks);

  // Makes the next block from the mempool and the pending mints; returns it.
  BlockRow produce_block(int64_t now_seconds);

  uint64_t tip_height();
  std::string tip_id();
  uint64_t activation_height() const { return activation_height_; }
  std::optional<BlockRow> block_at(uint64_t height);
  std::optional<TxRecord> transaction(const std::string& tx_id);
  std::vector<TxRecord> mempool();
  std::size_t pending_mints();

  // Notes under the single-key lock of an address (unspent only unless asked).
  std::vector<NoteRow> notes_of(const std::string& address, bool include_spent = false);
  // Transactions that spend or create a note whose first name is in the set, newest first.
  std::vector<TxRecord> transactions_touching(const std::vector<std::string>& first_names);
  // Notes a transaction spent and created.
  std::vector<NoteRow> inputs_of(const std::string& tx_id);
  std::vector<NoteRow> outputs_of(const std::string& tx_id);

  struct Totals {
    uint64_t transactions = 0;
    uint64_t notes = 0;
    uint64_t addresses = 0;
    int64_t last_block_time = 0;
  };
  Totals totals();

  Database& database() { return *db_; }

  // Commits what arrived since the last block (waiting transactions, refusals, mints), as a
  // clean stop does; the next write opens a new transaction.
  void commit_pending();

 private:
  Ledger(std::unique_ptr<Database> db, uint64_t activation_height);
  class Lookup;
  struct Waiting {
    std::string id;
    std::unique_ptr<Submission> submission;
    std::vector<OutputNote> outputs;
    bool verified = false;  // checked in this run, signatures included
    uint64_t height = 0;    // the block height it was checked for
  };
  void create_schema();
  Status make_genesis(const LedgerSettings& settings);
  Status insert_note(chain::Arena& arena, const chain::NoteV1& note, bool is_coinbase,
                     const std::string& created_tx, const std::string& lock_root);
  void record_refusal(const std::string& tx_id, std::span<const uint8_t> jam,
                      const std::string& reason, int64_t now);
  std::vector<RuleFailure> include_transaction(const Waiting& waiting, uint64_t height);
  void restore_mempool();
  // The transaction that gathers the writes between blocks, opened by the first of them.
  WriteTransaction& pending();
  BlockRow write_block(int64_t now_seconds);
  // Notes whose `column` (a fixed column name, never outside text) holds the transaction id.
  std::vector<NoteRow> notes_where(const char* column, const std::string& tx_id);

  // Statements of the hot paths, prepared once (keyed by their literal; after db_, so that
  // they are finalized before the connection closes).
  Statement& statement(const char* sql);

  std::unique_ptr<Database> db_;
  std::map<const char*, std::unique_ptr<Statement>> statements_;
  std::unique_ptr<WriteTransaction> pending_;  // after db_: ends before the connection closes
  uint64_t activation_height_ = 0;
  // Decoded and checked transactions waiting for a block, in arrival order. Their signatures
  // were verified at admission and do not depend on the height, so a block re-checks only
  // what does.
  std::vector<Waiting> waiting_;
  struct NameLess {
    bool operator()(const chain::Name& a, const chain::Name& b) const {
      return std::tie(a.first.limbs, a.last.limbs) < std::tie(b.first.limbs, b.last.limbs);
    }
  };
  using NameSet = std::set<chain::Name, NameLess>;
  NameSet reserved_;  // names of notes the waiting transactions spend
};

// The single-key lock of an address and the first name of notes under it.
Result<chain::Lock> single_key_lock(const std::string& address);
Result<std::string> single_key_first_name(const std::string& address);

}  // namespace quillory::devnet
