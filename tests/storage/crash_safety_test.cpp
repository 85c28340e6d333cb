#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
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
  const auto length = static_cast<size_t>(64 * 1024 + n % 977);
  return json{{"n", n}, {"pad", std::string(length, static_cast<char>('a' + n % 26))}};
}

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

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) write_forever(folder);
    ::usleep(static_cast<useconds_t>(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own: " << status;

    const std::string bytes = testing::read_bytes(folder / "wallet.json");
    const json content = json::parse(bytes, nullptr, false);
    ASSERT_TRUE(content.is_object()) << "round " << round << ": wallet.json is damaged";
    ASSERT_TRUE(content.contains("n"));
    EXPECT_EQ(content, state_of(content["n"].get<int>()));
    EXPECT_EQ(bytes, content.dump());
  }
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != "wallet.json") {
      EXPECT_EQ(name.rfind(".tmp", 0), 0u) << name;
      EXPECT_EQ(name.size(), 10u) << name;
    }
  }
  // The survivor is still a working store.
  EXPECT_TRUE(storage.set(json{{"after", true}}).ok());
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
  EXPECT_EQ(names, std::vector<std::string>{"wallet.json"});
}

}  // namespace
}  // namespace quillory::storage
