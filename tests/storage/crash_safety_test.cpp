/*
 * Tests WalletStorage's durability with real processes. Forked children write ever-changing states
 * until they are killed at random moments. After each kill the parent checks that wallet.json is
 * exactly one state produced by state_of and that only temporary files are left beside it. Further
 * tests cover remove_interrupted_saves on a restart, the order of sync callbacks relative to the
 * answer, and a write cut short by a file-size limit.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "quillory/storage/wallet_storage.hpp"
#include "storage_test_support.hpp"

namespace quillory::storage {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The state a writer stores in round n: big enough that a write takes a while, and derived
// from n so that any state found on disk can be checked for integrity.
json state_of(int n) {
  // For n = 1000 the pad is 65536 + 1000 % 977 = 65559 copies of 'a' + 1000 % 26, which is 'm'. A
  // mix of two rounds would therefore not equal state_of of its own n.
  const auto length = static_cast<size_t>(64 * 1024 + n % 977);
  return json{{"n", n}, {"pad", std::string(length, static_cast<char>('a' + n % 26))}};
}

// Runs only in a forked child. _exit skips gtest and static teardown in the copy of the test
// process. Exit code 3 marks a failed save, which the parent tells apart from being killed.
[[noreturn]] void write_forever(const fs::path& folder) {
  WalletStorage storage([folder] { return std::optional<fs::path>(folder); });
  for (int n = 1;; ++n) {
    if (!storage.set(state_of(n)).ok()) ::_exit(3);
  }
}

TEST(KilledWriterTest, LeavesAnIntactFileAndAtMostStrayTemporaries) {
  testing::TempDir temp;
  const fs::path folder = temp.path() / "data";
  WalletStorage storage([folder] { return std::optional<fs::path>(folder); });
  ASSERT_TRUE(storage.set(state_of(0)).ok());

  // A fixed seed makes the sequence of kill delays, each 0 to 20 ms, repeat from run to run.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // write_forever never returns, so the child never reaches the parent's code below.
    if (child == 0) write_forever(folder);
    ::usleep(static_cast<useconds_t>(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that exited on its own hit a save error rather than being killed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own: " << status;

    const std::string bytes = testing::read_bytes(folder / "wallet.json");
    // Passing false for allow_exceptions makes a parse error return a discarded value, which the
    // object check rejects, instead of throwing.
    const json content = json::parse(bytes, nullptr, false);
    ASSERT_TRUE(content.is_object()) << "round " << round << ": wallet.json is damaged";
    ASSERT_TRUE(content.contains("n"));
    EXPECT_EQ(content, state_of(content["n"].get<int>()));
    // The bytes must equal the compact dump, so trailing data left over from an earlier, longer
    // state would fail here.
    EXPECT_EQ(bytes, content.dump());
  }
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != "wallet.json") {
      // Any leftover must be ".tmp" followed by six characters, 10 in all.
      EXPECT_EQ(name.rfind(".tmp", 0), 0u) << name;
      EXPECT_EQ(name.size(), 10u) << name;
    }
  }
  // The survivor is still a working store.
  EXPECT_TRUE(storage.set(json{{"after", true}}).ok());
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Kills writers until one has left a temporary file behind.
bool interrupt_saves_until_one_is_stranded(const fs::path& folder) {
  std::mt19937 random(777);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  // At most 400 kills. It returns true as soon as anything besides wallet.json is in the folder,
  // and false if fork fails or no kill strands a file.
  for (int round = 0; round < 400; ++round) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) write_forever(folder);
    ::usleep(static_cast<useconds_t>(delay_us(random)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (names_in(folder).size() > 1) return true;
  }
  return false;
}

TEST(InterruptedSaveTest, TheNextStartLeavesOnlyTheWalletFile) {
  testing::TempDir temp;
  const fs::path folder = temp.path() / "data";
  ASSERT_TRUE(
      WalletStorage([folder] { return std::optional<fs::path>(folder); }).set(state_of(0)).ok());
  ASSERT_TRUE(interrupt_saves_until_one_is_stranded(folder));

  WalletStorage restarted([folder] { return std::optional<fs::path>(folder); });
  // The clean-up runs before any command, as on a second start. Afterwards the stored state still
  // reads back.
  restarted.remove_interrupted_saves();
  EXPECT_EQ(names_in(folder), std::set<std::string>{"wallet.json"});
  Result<json> content = restarted.get(json::array({"n"}));
  ASSERT_TRUE(content.ok()) << content.message();
  EXPECT_TRUE(content->contains("n"));
}

// The clean-up deletes only what the writer itself could have left: a regular file named
// ".tmp" and six letters or digits, directly in the data folder, that no save holds.
TEST(InterruptedSaveTest, CleanUpSparesEverythingElse) {
  testing::TempDir temp;
  const fs::path folder = temp.path() / "data";
  fs::create_directories(folder / ".tmpFolder");
  fs::create_directories(folder / "sub");
  // Each of these names escapes the rule: too few or too many characters after ".tmp", a
  // non-alphanumeric character, no leading dot, or a file inside a subfolder.
  const std::vector<std::string> kept_files = {"wallet.json",  ".tmpAB12",  ".tmpABCDEF7",
                                               ".tmpAB-12x",   "tmpABCDEF", "notes.txt",
                                               "sub/.tmpInSub"};
  for (const std::string& name : kept_files) testing::write_bytes(folder / name, "{}");
  testing::write_bytes(temp.path() / "outside", "keep me");
  // A symlink that matches the name pattern. The check below also confirms that its target outside
  // the folder is not emptied or removed.
  fs::create_symlink(temp.path() / "outside", folder / ".tmpLinked");
  // Matches the pattern and is held by no lock, so it is the only file the clean-up may delete.
  testing::write_bytes(folder / ".tmpStale1", "{\"half");
  testing::write_bytes(folder / ".tmpLive42", "{\"being written");
  const int live = ::open((folder / ".tmpLive42").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  // The exclusive flock stands in for a save in progress. It is taken before the fork and released
  // only after the child has run the clean-up.
  ASSERT_EQ(::flock(live, LOCK_EX | LOCK_NB), 0);

  // The clean-up runs in another process, as a second start of the program would.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    WalletStorage([folder] { return std::optional<fs::path>(folder); }).remove_interrupted_saves();
    ::_exit(0);
  }
  // The lock is kept until the child has finished, so the clean-up saw it held.
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  ::close(live);

  EXPECT_FALSE(fs::exists(folder / ".tmpStale1"));
  EXPECT_TRUE(fs::exists(folder / ".tmpLive42")) << "a save in progress is not touched";
  EXPECT_TRUE(fs::is_symlink(folder / ".tmpLinked"));
  EXPECT_EQ(testing::read_bytes(temp.path() / "outside"), "keep me");
  EXPECT_TRUE(fs::is_directory(folder / ".tmpFolder"));
  for (const std::string& name : kept_files) EXPECT_TRUE(fs::exists(folder / name)) << name;
}

// The sync callback records each file and folder flush. The expected order shows that the
// temporary is flushed first, that the rename into wallet.json has happened by the time the folder
// is flushed, and that set answers only after both flushes.
TEST(DurableSaveTest, SuccessIsAnsweredOnlyAfterTheFolderIsFlushed) {
  testing::TempDir temp;
  const fs::path folder = temp.path() / "data";
  std::vector<std::string> events;
  WalletStorage storage([folder] { return std::optional<fs::path>(folder); },
                        [&](const fs::path& synced) {
                          if (synced == folder) {
                            // By then the rename is done: the folder flush makes it durable.
                            events.push_back("folder synced, file holds " +
                                             testing::read_bytes(folder / "wallet.json"));
                          } else {
                            // Every flush other than the folder's must be of a file directly
                            // inside the data folder.
                            EXPECT_EQ(synced.parent_path(), folder);
                            events.push_back("temporary synced");
                          }
                        });
  for (int n = 1; n <= 2; ++n) {
    ASSERT_TRUE(storage.set(json{{"n", n}}).ok());
    events.push_back("answered");
  }
  EXPECT_EQ(events, (std::vector<std::string>{
                        "temporary synced", "folder synced, file holds {\"n\":1}", "answered",
                        "temporary synced", "folder synced, file holds {\"n\":2}", "answered"}));
}

// A write that fails half-way (here: the file-size limit is hit) removes its temporary file
// and leaves the saved file as it was.
TEST(FailedWriteTest, RemovesTheTemporaryAndKeepsTheOldFile) {
  testing::TempDir temp;
  const fs::path folder = temp.path() / "data";
  WalletStorage storage([folder] { return std::optional<fs::path>(folder); });
  ASSERT_TRUE(storage.set(json{{"small", 1}}).ok());
  const std::string before = testing::read_bytes(folder / "wallet.json");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // A 4096-byte limit lets the small existing file stand but stops the 64 KiB state partway
    // through.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Result<json> answer = storage.set(json{{"big", std::string(64 * 1024, 'x')}});
    ::_exit(!answer.ok() && answer.message() == "Unable to serialize wallet data" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail as expected";
  EXPECT_EQ(testing::read_bytes(folder / "wallet.json"), before);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // The temporary from the failed write is gone, leaving only the untouched wallet.json.
  EXPECT_EQ(names, std::vector<std::string>{"wallet.json"});
}

}  // namespace
}  // namespace quillory::storage
