/*
 * Keeps the devnet ledger in one SQLite file and carries transactions from submission through to
 * blocks. submit() and faucet() write into a single pending write transaction opened by the first
 * write after a block. They also keep the decoded waiting transactions and the names they spend
 * (waiting_, reserved_) in memory. produce_block() wraps write_block() in a savepoint inside that
 * pending transaction, then commits everything at once. commit_pending() ends the pending
 * transaction and clears the in-memory state if the commit fails. The remaining readers query the
 * tables directly, and the hot queries go through statement(), which reuses prepared statements.
 */
#include "quillory/devnet/ledger.hpp"

#include <ctime>
#include <set>
#include <variant>

#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/fee.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/tip5.hpp"

namespace quillory::devnet {

using chain::Digest;
using chain::to_b58;

namespace {

// Notes are keyed by their name's two base58 halves. An empty spent_tx marks an unspent note and
// an empty created_tx a genesis note. txs.seq orders arrival and in-block order, and mints holds
// faucet requests until the next block consumes them.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS blocks(
  height INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, parent TEXT NOT NULL,
  timestamp INTEGER NOT NULL, minted INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS notes(
  first TEXT NOT NULL, last TEXT NOT NULL, origin_page INTEGER NOT NULL,
  assets INTEGER NOT NULL, is_coinbase INTEGER NOT NULL, note BLOB NOT NULL,
  lock_root TEXT, created_tx TEXT NOT NULL DEFAULT '', spent_tx TEXT NOT NULL DEFAULT '',
  spent_height INTEGER, PRIMARY KEY(first, last));
CREATE INDEX IF NOT EXISTS notes_created ON notes(created_tx);
CREATE INDEX IF NOT EXISTS notes_spent ON notes(spent_tx);
CREATE TABLE IF NOT EXISTS txs(
  id TEXT PRIMARY KEY, status TEXT NOT NULL, height INTEGER, reason TEXT NOT NULL DEFAULT '',
  raw BLOB NOT NULL, received_at INTEGER NOT NULL, fee INTEGER NOT NULL DEFAULT 0,
  seq INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS txs_status ON txs(status, seq);
CREATE INDEX IF NOT EXISTS txs_seq ON txs(seq);
CREATE TABLE IF NOT EXISTS mints(
  seq INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT NOT NULL, nicks INTEGER NOT NULL);
)sql";

// Builds "first/last" in base58, used only to name a note in failure messages.
std::string name_key(const chain::Name& name) {
  return to_b58(name.first) + "/" + to_b58(name.last);
}

// Reads a name stored as two adjacent text columns; it dereferences without a check because those
// columns are only ever written by to_b58.
chain::Name read_name(const Statement& s, int first_column) {
  return {*chain::from_b58(s.text(first_column)), *chain::from_b58(s.text(first_column + 1))};
}

// A block's id: the sponge over its height, parent, time and transaction ids.
Digest block_id(uint64_t height, const Digest& parent, int64_t timestamp,
                const std::vector<std::string>& tx_ids) {
  // The timestamp is absorbed as its unsigned bit pattern. The genesis block, for example, absorbs
  // its start height, an all-zero parent, 0 and no ids.
  chain::VarlenSponge sponge;
  sponge.absorb(height);
  sponge.absorb(parent.limbs);
  sponge.absorb(static_cast<uint64_t>(timestamp));
  for (const auto& id : tx_ids) sponge.absorb(chain::from_b58(id)->limbs);
  return sponge.finish();
}

// The source of a note the devnet mints (genesis credit, faucet): unique per block and index.
chain::Source mint_source(const Digest& parent, uint64_t height, uint64_t index) {
  // The index is the credit's position at genesis and the mints row's seq for a faucet note, so
  // two notes of one block never share a source.
  chain::VarlenSponge sponge;
  sponge.absorb(0x746e696d);  // "mint"
  sponge.absorb(parent.limbs);
  sponge.absorb(height);
  sponge.absorb(index);
  return {sponge.finish(), false};
}

// The id of a block's coinbase transaction: one per block, so the parent and height fix it.
Digest coinbase_id(const Digest& parent, uint64_t height) {
  // Since the parent and height fix the id, a block's minted notes all name the same coinbase
  // transaction.
  chain::VarlenSponge sponge;
  sponge.absorb(0x657361626e696f63);  // "coinbase"
  sponge.absorb(parent.limbs);
  sponge.absorb(height);
  return sponge.finish();
}

// Formats a number as decimal text for the meta table.
std::string u64_text(uint64_t v) { return std::to_string(v); }

}  // namespace

// Builds a lock with one condition: a single pkh primitive that needs one signature (m=1) over the
// one key hash decoded from the base58 address.
Result<chain::Lock> single_key_lock(const std::string& address) {
  auto pkh = chain::from_b58(address);
  if (!pkh) return fail("invalid address " + address + ": " + pkh.message());
  chain::Arena arena;
  auto set = chain::make_digest_set(arena, {*pkh});
  if (!set) return set.error();
  chain::LockPrimitive primitive;
  primitive.kind = chain::PrimitiveKind::kPkh;
  primitive.m = 1;
  primitive.hashes = std::move(*set);
  return chain::make_lock({chain::SpendCondition{primitive}});
}

// Notes under an address are found by this first name, derived from the lock root, which is why
// notes_of queries only the first column.
Result<std::string> single_key_first_name(const std::string& address) {
  auto lock = single_key_lock(address);
  if (!lock) return lock.error();
  return to_b58(chain::first_name(chain::lock_root(*lock)));
}

// Answers the rule checks' note questions from the notes table and a reservation set chosen by the
// caller. The statement and the set are borrowed, so a Lookup must not outlive either.
class Ledger::Lookup : public NoteLookup {
 public:
  Lookup(Statement& find, const NameSet& reserved) : find_(find), reserved_(reserved) {}
  static constexpr const char* kFind =
      "SELECT origin_page, assets, spent_tx FROM notes WHERE first=?1 AND last=?2";

  std::optional<LedgerNote> unspent(const chain::Name& name) const override {
    auto row = find(name);
    if (!row || row->second) return std::nullopt;
    return row->first;
  }
  bool reserved(const chain::Name& name) const override { return reserved_.contains(name); }
  bool exists(const chain::Name& name) const override { return find(name).has_value(); }

 private:
  // Returns the note together with a flag that is true when spent_tx is non-empty. The statement
  // is reset after a hit, and step() resets itself on a miss, so the shared statement can be bound
  // again on the next call.
  std::optional<std::pair<LedgerNote, bool>> find(const chain::Name& name) const {
    find_.bind(1, to_b58(name.first)).bind(2, to_b58(name.last));
    std::optional<std::pair<LedgerNote, bool>> out;
    if (find_.step()) {
      out = {{name, find_.u64(0), find_.u64(1)}, !find_.text(2).empty()};
      find_.reset();
    }
    return out;
  }
  Statement& find_;
  const NameSet& reserved_;
};

Ledger::Ledger(std::unique_ptr<Database> db, uint64_t activation_height)
    : db_(std::move(db)), activation_height_(activation_height) {}

// Destruction behaves like a clean stop, committing waiting transactions, refusals and mints. A
// commit failure is swallowed because a destructor must not throw.
Ledger::~Ledger() {
  try {
    commit_pending();
  } catch (const SqliteError&) {
    // Nothing more can be done: what waited for a block is lost, as with a kill.
  }
}

// Opens BEGIN IMMEDIATE lazily, so every write between two blocks joins one transaction. Callers
// invoke it before their first write.
WriteTransaction& Ledger::pending() {
  if (!pending_) pending_ = std::make_unique<WriteTransaction>(*db_);
  return *pending_;
}

// With no pending transaction there is nothing to commit, which is the usual case right after
// produce_block.
void Ledger::commit_pending() {
  if (!pending_) return;
  // Whether the commit succeeds or not, the transaction is over (a failed COMMIT of SQLite
  // rolls back or is rolled back by the destructor), and memory must say what the file holds.
  auto transaction = std::move(pending_);
  try {
    transaction->commit();
  } catch (const SqliteError&) {
    // The rolled-back file no longer holds the mempool rows, so dropping the in-memory copies
    // keeps both sides consistent.
    waiting_.clear();
    reserved_.clear();
    throw;
  }
}

// The map is keyed by the literal's pointer, not its text. The same literal passed from one place,
// such as Lookup::kFind, always reuses one statement. Each user must leave its statement reset so
// the next caller can bind to it.
Statement& Ledger::statement(const char* sql) {
  auto& slot = statements_[sql];
  if (!slot) slot = std::make_unique<Statement>(db_->prepare(sql));
  return *slot;
}

// The order matters: the schema first, then the stored activation height, then genesis if no tip
// block exists, then the mempool restored from the rows.
Result<std::unique_ptr<Ledger>> Ledger::open(const LedgerSettings& settings) {
  try {
    std::filesystem::create_directories(settings.data_dir);
    auto db = std::make_unique<Database>((settings.data_dir / "ledger.sqlite").string());
    std::unique_ptr<Ledger> ledger(new Ledger(std::move(db), settings.activation_height));
    ledger->create_schema();
    auto stored = ledger->db_->prepare("SELECT value FROM meta WHERE key='activation_height'");
    if (stored.step()) {
      // A stored activation height overrides the settings, so a restarted ledger keeps the fee and
      // proof rules it began with.
      ledger->activation_height_ = std::stoull(stored.text(0));
      stored.reset();
    }
    // A fresh file has no block rows, so no tip block is found and genesis is made; an existing
    // ledger always finds its tip block.
    if (!ledger->block_at(ledger->tip_height())) {
      QUILLORY_TRY(ledger->make_genesis(settings));
    }
    ledger->restore_mempool();
    return ledger;
  } catch (const std::exception& e) {
    return fail(std::string("cannot open the ledger: ") + e.what());
  }
}

void Ledger::create_schema() { db_->exec(kSchema); }

// A null lock_root is stored for notes whose root is not known here, namely jammed genesis notes.
// A primary-key clash becomes a failed Status instead of an exception.
Status Ledger::insert_note(chain::Arena& arena, const chain::NoteV1& note, bool is_coinbase,
                           const std::string& created_tx, const std::string& lock_root) {
  // The note's data values live in `arena`, so it is encoded there.
  const auto bytes = chain::jam(arena, chain::encode(arena, note));
  auto& insert = statement(
      "INSERT INTO notes(first, last, origin_page, assets, is_coinbase, note, lock_root, "
      "created_tx) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  insert.bind(1, to_b58(note.name.first))
      .bind(2, to_b58(note.name.last))
      .bind(3, note.origin_page)
      .bind(4, note.assets)
      .bind(5, int64_t{is_coinbase ? 1 : 0})
      .bind(6, std::span<const uint8_t>(bytes))
      .bind(8, created_tx);
  if (lock_root.empty()) {
    insert.bind_null(7);
  } else {
    insert.bind(7, lock_root);
  }
  try {
    insert.run();
  } catch (const SqliteError& e) {
    return fail("note " + name_key(note.name) + " cannot be stored: " + e.what());
  }
  return {};
}

namespace {

// A minted note: `nicks` under the address's single-key lock, with its "lock" note data.
Result<chain::NoteV1> minted_note(chain::Arena& arena, const std::string& address, uint64_t nicks,
                                  const chain::Source& source, uint64_t height,
                                  std::string* lock_root_text) {
  // An invalid address fails here. The note's origin page is the block height, and its name joins
  // the lock root's first name with the source's last name.
  auto lock = single_key_lock(address);
  if (!lock) return lock.error();
  auto data = chain::make_note_data(
      arena, {{chain::kNoteDataLockKey, chain::encode_lock_data(arena, *lock)}});
  if (!data) return data.error();
  const Digest root = chain::lock_root(*lock);
  *lock_root_text = to_b58(root);
  return chain::NoteV1{
      height, {chain::first_name(root), chain::last_name(source)}, std::move(*data), nicks};
}

}  // namespace

// Genesis commits in its own write transaction, separate from pending(), so a failed credit rolls
// the whole genesis back. Credits come first and take indexes 0..n-1; the block's minted count is
// n and excludes the jammed notes.
Status Ledger::make_genesis(const LedgerSettings& settings) {
  WriteTransaction write(*db_);
  const uint64_t height = settings.start_height;
  const Digest parent{};
  uint64_t index = 0;
  for (const auto& credit : settings.genesis) {
    chain::Arena arena;
    std::string root;
    auto note = minted_note(arena, credit.address, credit.nicks,
                            mint_source(parent, height, index++), height, &root);
    if (!note) return fail("genesis credit for " + credit.address + ": " + note.message());
    QUILLORY_TRY(insert_note(arena, *note, false, "", root));
  }
  if (!settings.genesis_notes_jam.empty()) {
    chain::Arena arena;
    auto list = chain::cue(arena, settings.genesis_notes_jam);
    if (!list) return fail("genesis notes: not a jammed noun: " + list.message());
    auto items = chain::read_list(arena, *list);
    if (!items) return fail("genesis notes: expected a list of notes: " + items.message());
    for (const auto item : *items) {
      auto note = chain::decode_note_v1(arena, item);
      if (!note) return fail("genesis notes: " + note.message());
      QUILLORY_TRY(insert_note(arena, *note, false, "", ""));
    }
  }
  // Genesis has timestamp 0, an all-zero parent and no transaction ids.
  const auto id = to_b58(block_id(height, parent, 0, {}));
  db_->prepare(
         "INSERT INTO blocks(height, id, parent, timestamp, minted) VALUES(?1, ?2, ?3, 0, ?4)")
      .bind(1, height)
      .bind(2, id)
      .bind(3, to_b58(parent))
      .bind(4, index)
      .run();
  db_->prepare("INSERT OR REPLACE INTO meta(key, value) VALUES('activation_height', ?1)")
      .bind(1, u64_text(settings.activation_height))
      .run();
  write.commit();
  return {};
}

// Restored entries are marked unverified with height 0, so include_transaction re-runs every
// check, signatures included, when their block is made. Their spends are reserved again so new
// submissions cannot take the same notes.
void Ledger::restore_mempool() {
  auto rows = db_->prepare("SELECT id, raw FROM txs WHERE status='mempool' ORDER BY seq");
  while (rows.step()) {
    auto decoded = decode_submission(rows.blob(1));
    if (!decoded) continue;  // stored only after it decoded once; kept for the record
    auto submission = std::make_unique<Submission>(std::move(*decoded));
    for (const auto& entry : submission->tx.spends.items) reserved_.insert(entry.name);
    auto outputs = transaction_outputs(*submission);
    waiting_.push_back({rows.text(0), std::move(submission), std::move(outputs), false, 0});
  }
}

// The statement is reset only after a row; step() resets itself when it finds none.
uint64_t Ledger::tip_height() {
  auto& q = statement("SELECT MAX(height) FROM blocks");
  uint64_t h = 0;
  if (q.step()) {
    h = q.u64(0);
    q.reset();
  }
  return h;
}

// With no blocks this returns the all-zero digest in base58, which write_block would then use as
// its parent.
std::string Ledger::tip_id() {
  auto block = block_at(tip_height());
  return block ? block->id : to_b58(Digest{});
}

// tx_ids lists only mempool transactions included in the block and its coinbase, in seq order; the
// refused list is not stored and comes back empty.
std::optional<BlockRow> Ledger::block_at(uint64_t height) {
  auto q = db_->prepare("SELECT id, parent, timestamp, minted FROM blocks WHERE height=?1");
  q.bind(1, height);
  if (!q.step()) return std::nullopt;
  BlockRow block{height, q.text(0), q.text(1), q.integer(2), {}, {}, q.u64(3)};
  q.reset();
  auto txs = db_->prepare("SELECT id FROM txs WHERE status='block' AND height=?1 ORDER BY seq");
  txs.bind(1, height);
  while (txs.step()) block.tx_ids.push_back(txs.text(0));
  return block;
}

namespace {

// Column order must match kTxColumns and the literal in transaction(); a NULL height means the
// transaction is not in a block.
TxRecord read_tx(const Statement& q) {
  TxRecord r;
  r.tx_id = q.text(0);
  r.status = q.text(1);
  if (!q.is_null(2)) r.height = q.u64(2);
  r.reason = q.text(3);
  r.raw_jam = q.blob(4);
  r.received_at = q.integer(5);
  r.fee = q.u64(6);
  return r;
}

constexpr const char* kTxColumns = "id, status, height, reason, raw, received_at, fee";

}  // namespace

std::optional<TxRecord> Ledger::transaction(const std::string& tx_id) {
  auto& q =
      statement("SELECT id, status, height, reason, raw, received_at, fee FROM txs WHERE id=?1");
  q.bind(1, tx_id);
  if (!q.step()) return std::nullopt;
  auto r = read_tx(q);
  q.reset();
  return r;
}

std::vector<TxRecord> Ledger::mempool() {
  std::vector<TxRecord> out;
  auto q = db_->prepare(std::string("SELECT ") + kTxColumns +
                        " FROM txs WHERE status='mempool' ORDER BY seq");
  while (q.step()) out.push_back(read_tx(q));
  return out;
}

// Counts faucet requests still waiting, since write_block empties the mints table after each
// block.
std::size_t Ledger::pending_mints() {
  auto q = db_->prepare("SELECT COUNT(*) FROM mints");
  std::size_t n = 0;
  if (q.step()) {
    n = static_cast<std::size_t>(q.integer(0));
    q.reset();
  }
  return n;
}

// The seq subquery gives an empty table 1 and a table whose largest seq is 7 the value 8. A
// refusal of an id already present keeps that row's seq and fee, overwriting only status, reason,
// raw and time.
void Ledger::record_refusal(const std::string& tx_id, std::span<const uint8_t> jam,
                            const std::string& reason, int64_t now) {
  db_->prepare(
         "INSERT INTO txs(id, status, height, reason, raw, received_at, fee, seq) "
         "VALUES(?1, 'refused', NULL, ?2, ?3, ?4, 0, (SELECT COALESCE(MAX(seq), 0) + 1 FROM txs)) "
         "ON CONFLICT(id) DO UPDATE SET status='refused', reason=?2, raw=?3, received_at=?4")
      .bind(1, tx_id)
      .bind(2, reason)
      .bind(3, jam)
      .bind(4, now)
      .run();
}

// An undecodable jam is not recorded at all, because it has no id to key a row. An id that is
// already waiting or in a block returns accepted with already_known and no re-check, while a
// previously refused id is validated again.
SubmitOutcome Ledger::submit(std::span<const uint8_t> raw_tx_jam) {
  const int64_t now = static_cast<int64_t>(::time(nullptr));
  auto decoded = decode_submission(raw_tx_jam);
  if (!decoded) return {false, "", decoded.message(), false};
  auto submission = std::make_unique<Submission>(std::move(*decoded));
  const std::string id = to_b58(submission->tx.id);
  auto& known = statement("SELECT status FROM txs WHERE id=?1");
  known.bind(1, id);
  if (known.step()) {
    const bool waiting_or_mined = known.text(0) != "refused";
    known.reset();
    if (waiting_or_mined) return {true, id, "", true};
  }
  // Validation targets the next block's height and checks reservations, so a second waiting spend
  // of one note is refused at admission.
  const ValidationContext context{tip_height() + 1, activation_height_, true, true};
  Lookup lookup(statement(Lookup::kFind), reserved_);
  auto failures = check_structure(*submission);
  for (auto& f : check_context(*submission, lookup, context)) failures.push_back(std::move(f));
  const auto outputs = transaction_outputs(*submission);
  for (auto& f : check_block(*submission, outputs, lookup, context)) {
    failures.push_back(std::move(f));
  }
  // Opens the pending transaction before either branch writes, so the refusal or the mempool row
  // joins it.
  pending();
  if (!failures.empty()) {
    const auto reason = reason_text(failures);
    record_refusal(id, raw_tx_jam, reason, now);
    return {false, id, reason, false};
  }
  statement(
      "INSERT INTO txs(id, status, height, reason, raw, received_at, fee, seq) "
      "VALUES(?1, 'mempool', NULL, '', ?2, ?3, ?4, (SELECT COALESCE(MAX(seq), 0) + 1 FROM txs)) "
      "ON CONFLICT(id) DO UPDATE SET status='mempool', reason='', raw=?2, received_at=?3, "
      "fee=?4")
      .bind(1, id)
      .bind(2, raw_tx_jam)
      .bind(3, now)
      .bind(4, chain::fee_paid(submission->tx.spends))
      .run();
  // Entries are marked verified for this height, so if the next block has that height it skips all
  // checks and only applies the writes.
  for (const auto& entry : submission->tx.spends.items) reserved_.insert(entry.name);
  waiting_.push_back({id, std::move(submission), outputs, true, context.height});
  return {true, id, "", false};
}

// The address is only checked to decode as base58; a full lock is built when the block mints the
// note. The amount must be at least 1 and below the given bound.
Status Ledger::faucet(const std::string& address, uint64_t nicks) {
  if (!chain::from_b58(address)) return fail("invalid address: " + address);
  if (nicks == 0) return fail("amount must be at least 1 nick");
  if (nicks >= 0xffffffff00000001ULL) return fail("amount must be below p");
  pending();
  db_->prepare("INSERT INTO mints(address, nicks) VALUES(?1, ?2)")
      .bind(1, address)
      .bind(2, nicks)
      .run();
  return {};
}

// Runs inside the per-transaction savepoint, so any early return leaves the savepoint for
// write_block to roll back.
std::vector<RuleFailure> Ledger::include_transaction(const Waiting& waiting, uint64_t height) {
  const Submission& submission = *waiting.submission;
  // A transaction admitted for this very height was checked against this ledger then, and the
  // notes it spends were reserved for it; one restored after a restart is checked afresh.
  if (!waiting.verified || waiting.height != height) {
    // Reservations are this transaction's own; what an earlier transaction of this block
    // spent is already marked spent in the notes.
    const ValidationContext context{height, activation_height_, false, !waiting.verified};
    // An empty reservation set is used because check_reservations is false here anyway. Earlier
    // transactions of the same block are already marked spent in notes and so fail the unspent
    // lookup.
    static const NameSet kNone;
    Lookup lookup(statement(Lookup::kFind), kNone);
    auto failures = waiting.verified ? std::vector<RuleFailure>{} : check_structure(submission);
    for (auto& f : check_context(submission, lookup, context)) failures.push_back(std::move(f));
    for (auto& f : check_block(submission, waiting.outputs, lookup, context)) {
      failures.push_back(std::move(f));
    }
    if (!failures.empty()) return failures;
  }
  const auto& outputs = waiting.outputs;

  auto& spend = statement(
      "UPDATE notes SET spent_tx=?1, spent_height=?2 WHERE first=?3 AND last=?4 AND spent_tx=''");
  for (const auto& entry : submission.tx.spends.items) {
    spend.bind(1, waiting.id)
        .bind(2, height)
        .bind(3, to_b58(entry.name.first))
        .bind(4, to_b58(entry.name.last))
        .run();
    // The update matches only an unspent note of that name, so zero changes means the note is
    // missing or already spent, for instance by an earlier transaction of this block.
    if (db_->changes() != 1) {
      return {{"input", "v1-input-missing", "the note " + name_key(entry.name) + " is spent"}};
    }
  }
  // Output note data lives in the submission's arena, so the note is built and encoded there.
  auto& arena = *submission.arena;
  for (const auto& output : outputs) {
    auto data = chain::make_note_data(arena, output.note_data);
    if (!data) {
      return {{"note data", "v1-tx-invalid",
               "the devnet cannot store an output's note data: " + data.message()}};
    }
    chain::NoteV1 note{height, output.name, std::move(*data), output.assets};
    if (auto stored = insert_note(arena, note, false, waiting.id, to_b58(output.lock_root));
        !stored) {
      return {{"output", "v1-output-already-exists", stored.message()}};
    }
  }
  statement("UPDATE txs SET status='block', height=?2 WHERE id=?1")
      .bind(1, waiting.id)
      .bind(2, height)
      .run();
  return {};
}

// pending() must come first, because a SAVEPOINT outside a transaction would open a transaction of
// its own. Rolling back to the savepoint keeps the submissions and mints written since the last
// block.
BlockRow Ledger::produce_block(int64_t now_seconds) {
  // The block is a savepoint within the pending transaction: a block that fails half-way
  // leaves the waiting transactions as they were.
  pending();
  statement("SAVEPOINT block").run();
  BlockRow block;
  try {
    block = write_block(now_seconds);
  } catch (...) {
    db_->exec("ROLLBACK TO block; RELEASE block");
    throw;
  }
  statement("RELEASE block").run();
  // After the commit every waiting transaction is either in the block or refused, so both
  // in-memory sets are emptied. On a throw they stay for a later attempt.
  commit_pending();
  waiting_.clear();
  reserved_.clear();
  return block;
}

BlockRow Ledger::write_block(int64_t now_seconds) {
  // Both are read before any writes, so the parent is the tip before this block. With no blocks
  // yet this would be the all-zero digest.
  const uint64_t height = tip_height() + 1;
  const std::string parent_text = tip_id();
  const Digest parent = *chain::from_b58(parent_text);
  BlockRow block{height, "", parent_text, now_seconds, {}, {}, 0};

  for (const auto& waiting : waiting_) {
    // A savepoint per transaction: one that fails half-way leaves nothing behind.
    statement("SAVEPOINT tx").run();
    auto failures = include_transaction(waiting, height);
    if (failures.empty()) {
      statement("RELEASE tx").run();
      block.tx_ids.push_back(waiting.id);
      continue;
    }
    db_->exec("ROLLBACK TO tx; RELEASE tx");
    const auto reason = reason_text(failures);
    // The refusal reason is also returned in BlockRow.refused as "id: reason", while the row keeps
    // only the reason.
    db_->prepare("UPDATE txs SET status='refused', reason=?2 WHERE id=?1")
        .bind(1, waiting.id)
        .bind(2, reason)
        .run();
    block.refused.push_back(waiting.id + ": " + reason);
  }

  // Faucet notes enter the chain as the block's coinbase: a transaction without inputs whose
  // outputs they are, so that a wallet's history shows where its funds came from.
  const std::string coinbase = to_b58(coinbase_id(parent, height));
  // Every mints row is read and then deleted, but only notes actually stored add to minted, and
  // minted decides whether a coinbase row is written.
  auto mints = db_->prepare("SELECT seq, address, nicks FROM mints ORDER BY seq");
  while (mints.step()) {
    chain::Arena arena;
    std::string root;
    auto note = minted_note(arena, mints.text(1), mints.u64(2),
                            mint_source(parent, height, mints.u64(0)), height, &root);
    if (note && insert_note(arena, *note, true, coinbase, root)) ++block.minted;
  }
  db_->exec("DELETE FROM mints");
  if (block.minted > 0) {
    // The coinbase row has an empty raw jam, because it only exists to give the minted notes a
    // creating transaction.
    statement(
        "INSERT INTO txs(id, status, height, reason, raw, received_at, fee, seq) "
        "VALUES(?1, 'block', ?2, '', x'', ?3, 0, (SELECT COALESCE(MAX(seq), 0) + 1 FROM txs))")
        .bind(1, coinbase)
        .bind(2, height)
        .bind(3, now_seconds)
        .run();
    block.tx_ids.push_back(coinbase);
  }

  // The id is computed after the coinbase is appended, so it covers the included transactions in
  // order and then the coinbase.
  block.id = to_b58(block_id(height, parent, now_seconds, block.tx_ids));
  db_->prepare(
         "INSERT INTO blocks(height, id, parent, timestamp, minted) VALUES(?1, ?2, ?3, ?4, ?5)")
      .bind(1, height)
      .bind(2, block.id)
      .bind(3, parent_text)
      .bind(4, now_seconds)
      .bind(5, block.minted)
      .run();
  return block;
}

namespace {

// Column order must match read_note's indexes.
constexpr const char* kNoteColumns =
    "first, last, origin_page, assets, is_coinbase, spent_height, spent_tx, created_tx, note";

NoteRow read_note(const Statement& q) {
  NoteRow n;
  n.name = read_name(q, 0);
  n.origin_page = q.u64(2);
  n.assets = q.u64(3);
  n.is_coinbase = q.integer(4) != 0;
  if (!q.is_null(5)) n.spent_height = q.u64(5);
  n.spent_tx = q.text(6);
  n.created_tx = q.text(7);
  n.note_jam = q.blob(8);
  return n;
}

}  // namespace

// An address that cannot form a lock yields an empty list instead of an error. Results are ordered
// by origin page, then last name.
std::vector<NoteRow> Ledger::notes_of(const std::string& address, bool include_spent) {
  std::vector<NoteRow> out;
  auto first = single_key_first_name(address);
  if (!first) return out;
  auto q = db_->prepare(std::string("SELECT ") + kNoteColumns + " FROM notes WHERE first=?1" +
                        (include_spent ? "" : " AND spent_tx=''") + " ORDER BY origin_page, last");
  q.bind(1, *first);
  while (q.step()) out.push_back(read_note(q));
  return out;
}

// The one statement is rebound for each first name. Results are newest first within each name's
// batch, and a transaction touching several names is kept only where first seen.
std::vector<TxRecord> Ledger::transactions_touching(const std::vector<std::string>& first_names) {
  std::vector<TxRecord> out;
  std::set<std::string> seen;
  auto q = db_->prepare(std::string("SELECT ") + kTxColumns +
                        " FROM txs WHERE status='block' AND id IN ("
                        "SELECT spent_tx FROM notes WHERE first=?1 AND spent_tx<>'' UNION "
                        "SELECT created_tx FROM notes WHERE first=?1 AND created_tx<>'') "
                        "ORDER BY height DESC, seq DESC");
  for (const auto& first : first_names) {
    q.bind(1, first);
    while (q.step()) {
      auto r = read_tx(q);
      if (seen.insert(r.tx_id).second) out.push_back(std::move(r));
    }
  }
  return out;
}

// column is spliced into the SQL text, so callers pass only the fixed column names used by
// inputs_of and outputs_of.
std::vector<NoteRow> Ledger::notes_where(const char* column, const std::string& tx_id) {
  std::vector<NoteRow> out;
  auto q =
      db_->prepare(std::string("SELECT ") + kNoteColumns + " FROM notes WHERE " + column + "=?1");
  q.bind(1, tx_id);
  while (q.step()) out.push_back(read_note(q));
  return out;
}

std::vector<NoteRow> Ledger::inputs_of(const std::string& tx_id) {
  return notes_where("spent_tx", tx_id);
}

std::vector<NoteRow> Ledger::outputs_of(const std::string& tx_id) {
  return notes_where("created_tx", tx_id);
}

// addresses counts distinct first names across all notes, spent ones included. last_block_time is
// the largest block timestamp.
Ledger::Totals Ledger::totals() {
  Totals t;
  auto q = db_->prepare(
      "SELECT (SELECT COUNT(*) FROM txs WHERE status='block'), (SELECT COUNT(*) FROM notes), "
      "(SELECT COUNT(DISTINCT first) FROM notes), (SELECT MAX(timestamp) FROM blocks)");
  if (q.step()) {
    t = {q.u64(0), q.u64(1), q.u64(2), q.integer(3)};
    q.reset();
  }
  return t;
}

}  // namespace quillory::devnet
