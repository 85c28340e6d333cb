// The ledger's state across restarts and hard kills.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ledger_fixture.hpp"

namespace quillory::devnet::testing {
namespace {

using testkit::test_key;

constexpr uint64_t kNock = 65536;

TEST_F(LedgerTest, RestartKeepsBlocksNotesAndWaitingTransactions) {
  const auto alice = test_key(1);
  const auto bob = test_key(2);
  settings_.genesis = {{alice.address, 100 * kNock}};
  open();
  ASSERT_TRUE(ledger_->faucet(bob.address, 7 * kNock));
  ledger_->produce_block(100);
  const auto note = only_note(alice.address);
  const auto to_bob = chain::lock_root(*single_key_lock(bob.address));
  auto plan = testkit::payment(note.note_jam, note.assets, alice, to_bob, kNock, 0);
  plan.fee = *testkit::minimum_fee(std::span(&plan, 1));
  plan.outputs[1].gift -= plan.fee;
  const auto built = testkit::build(std::span(&plan, 1));
  ASSERT_TRUE(built.ok());
  ASSERT_TRUE(ledger_->submit(built->jam).accepted);
  const auto tip = ledger_->tip_id();

  // A second start with other genesis options must not touch the existing ledger.
  settings_.genesis = {{bob.address, 1}};
  open();
  EXPECT_EQ(ledger_->tip_height(), 1u);
  EXPECT_EQ(ledger_->tip_id(), tip);
  EXPECT_EQ(only_note(bob.address).assets, 7 * kNock);
  EXPECT_EQ(ledger_->transaction(built->id)->status, "mempool");

  const auto block = ledger_->produce_block(200);
  EXPECT_EQ(block.tx_ids, std::vector<std::string>{built->id});
  EXPECT_EQ(ledger_->notes_of(bob.address).size(), 2u);
}

// Waiting transactions are written with the block that takes them (one commit per block):
// a process that dies before that block leaves the ledger as the last block left it, with
// the notes they spent free to spend again.
TEST_F(LedgerTest, DeathBeforeTheNextBlockLosesOnlyTheWaitingTransactions) {
  const auto alice = test_key(1);
  settings_.genesis = {{alice.address, 100 * kNock}};
  open();
  const auto note = only_note(alice.address);
  const auto tip = ledger_->tip_id();
  auto plan = testkit::payment(note.note_jam, note.assets, alice,
                               chain::lock_root(*single_key_lock(test_key(2).address)), kNock, 0);
  plan.fee = *testkit::minimum_fee(std::span(&plan, 1));
  plan.outputs[1].gift -= plan.fee;
  const auto built = testkit::build(std::span(&plan, 1));
  ASSERT_TRUE(built.ok());
  ledger_.reset();

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto ledger = Ledger::open(settings_);
    if (!ledger || !(*ledger)->submit(built->jam).accepted) _exit(2);
    if (!(*ledger)->faucet(alice.address, kNock)) _exit(3);
    _exit(0);  // no destructor runs, as with a kill
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  open();
  EXPECT_EQ(ledger_->tip_id(), tip);
  EXPECT_FALSE(ledger_->transaction(built->id).has_value());
  EXPECT_EQ(ledger_->pending_mints(), 0u);
  EXPECT_EQ(only_note(alice.address).name, note.name);
  ASSERT_TRUE(ledger_->submit(built->jam).accepted);
  EXPECT_EQ(ledger_->produce_block(100).tx_ids, std::vector<std::string>{built->id});
}

// A child process makes blocks as fast as it can and reports each committed height on a
// pipe; it is killed with SIGKILL in the middle of that work. Every height it reported must
// be there after a restart, with every block whole.
TEST_F(LedgerTest, KillDuringBlockProductionLosesNoCommittedBlock) {
  const auto alice = test_key(1);
  open();
  ledger_.reset();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    auto ledger = Ledger::open(settings_);
    if (!ledger) _exit(2);
    for (int64_t t = 1;; ++t) {
      for (int i = 0; i < 10; ++i) (void)(*ledger)->faucet(alice.address, kNock);
      const auto block = (*ledger)->produce_block(t);
      const uint64_t height = block.height;
      if (write(fds[1], &height, sizeof height) != sizeof height) _exit(3);
    }
  }
  close(fds[1]);
  uint64_t committed = 0;
  uint64_t height = 0;
  while (committed < 10 && read(fds[0], &height, sizeof height) == sizeof height) {
    committed = height;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(7));
  kill(child, SIGKILL);
  while (read(fds[0], &height, sizeof height) == sizeof height) committed = height;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(committed, 10u);

  open();
  EXPECT_GE(ledger_->tip_height(), committed);
  auto q = ledger_->database().prepare(
      "SELECT b.height, b.minted, (SELECT COUNT(*) FROM notes n WHERE n.origin_page = b.height) "
      "FROM blocks b WHERE b.height > 0 ORDER BY b.height");
  uint64_t expected_height = 1;
  while (q.step()) {
    EXPECT_EQ(q.u64(0), expected_height++);
    EXPECT_EQ(q.u64(1), q.u64(2)) << "block " << q.u64(0) << " is not whole";
  }
  EXPECT_EQ(ledger_->notes_of(alice.address).size() % 10, 0u);
  auto orphans = ledger_->database().prepare(
      "SELECT COUNT(*) FROM notes WHERE origin_page > (SELECT MAX(height) FROM blocks)");
  ASSERT_TRUE(orphans.step());
  EXPECT_EQ(orphans.integer(0), 0) << "notes of a block that was never committed";
  orphans.reset();
}

}  // namespace
}  // namespace quillory::devnet::testing
