/*
 * Tests write_file_atomically, with a fresh temporary folder per test. It must replace the target
 * whole through a temporary that leaves nothing behind. It must refuse an existing file when
 * replace is false, name the failing step, and apply the default or requested permissions. It must
 * report syncs in order: the temporary first, then the folder. remove_abandoned_temporaries must
 * delete only matching regular files that no live write holds. step_name turns each failure step
 * into the Status message the tests compare.
 */
#include "quillory/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace quillory {
namespace {

namespace fs = std::filesystem;

// The path is ignored, so a message depends only on which step failed.
std::string step_name(const fs::path&, const WriteFailure& failure) {
  switch (failure.step) {
    case WriteFailure::Step::kPrepare:
      return "prepare";
    case WriteFailure::Step::kWrite:
      return "write";
    case WriteFailure::Step::kSync:
      return "sync";
    case WriteFailure::Step::kMove:
      return "move";
    case WriteFailure::Step::kExists:
      return "exists";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quillory-atomic-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so the string's buffer must be writable. The edited
    // pattern is then the folder's path.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  // Removes whatever a test left, including after a failed assertion.
  void TearDown() override { fs::remove_all(folder_); }

  std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file as bytes. A missing file yields an empty string, because the stream
    // fails and the iterator starts at end.
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    // Directory order is unspecified, so tests compare single-entry lists or sort first.
    for (const auto& entry : fs::directory_iterator(folder_)) {
      out.push_back(entry.path().filename().string());
    }
    return out;
  }

  fs::path folder_;
};

TEST_F(AtomicFileTest, ReplacesWholeAndLeavesNoTemporary) {
  const fs::path target = folder_ / "file.json";
  ASSERT_TRUE(write_file_atomically(target, "old", step_name).ok());
  ASSERT_TRUE(write_file_atomically(target, "new", step_name).ok());
  EXPECT_EQ(read(target), "new");
  EXPECT_EQ(names(), std::vector<std::string>{"file.json"});
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // With no permissions given, the file ends up with mode 0600.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AtomicFileTest, KeepsAnExistingFileWhenAskedNotToReplace) {
  const fs::path target = folder_ / "vault.json";
  // With replace set to false, a second write fails at the kExists step and leaves both the
  // contents and the folder as they were.
  ASSERT_TRUE(write_file_atomically(target, "first", step_name, {.replace = false}).ok());
  Status again = write_file_atomically(target, "second", step_name, {.replace = false});
  EXPECT_EQ(again.message(), "exists");
  EXPECT_EQ(read(target), "first");
  EXPECT_EQ(names(), std::vector<std::string>{"vault.json"});
}

TEST_F(AtomicFileTest, NamesTheStepThatFailed) {
  // A missing parent folder fails at prepare. A directory in the target's place fails only at
  // move, and its temporary is gone afterwards, since "taken" is the only entry left.
  EXPECT_EQ(write_file_atomically(folder_ / "missing" / "f", "x", step_name).message(), "prepare");
  fs::create_directory(folder_ / "taken");
  EXPECT_EQ(write_file_atomically(folder_ / "taken", "x", step_name).message(), "move");
  EXPECT_EQ(names(), std::vector<std::string>{"taken"});
}

TEST_F(AtomicFileTest, SetsTheRequestedPermissions) {
  const fs::path target = folder_ / "message.sig";
  ASSERT_TRUE(write_file_atomically(target, "sig", step_name, {.permissions = 0644}).ok());
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// The temporary is flushed before it replaces the target and the folder after, and each flush
// is told in that order: the save is answered only once the rename is durable.
TEST_F(AtomicFileTest, TellsEachFlushInOrder) {
  const fs::path target = folder_ / "wallet.json";
  ASSERT_TRUE(write_file_atomically(target, "old", step_name).ok());
  std::vector<std::string> events;
  // The observer runs at each sync: first for the temporary inside folder_, then for folder_
  // itself. Reading the target at each point shows that the rename happens between the two.
  const SyncObserver observe = [&](const fs::path& synced) {
    if (synced == folder_) {
      events.push_back("folder, target holds " + read(target));
    } else {
      EXPECT_EQ(synced.parent_path(), folder_);
      events.push_back("temporary holds " + read(synced) + ", target holds " + read(target));
    }
  };
  ASSERT_TRUE(write_file_atomically(target, "new", step_name, {.synced = observe}).ok());
  EXPECT_EQ(events, (std::vector<std::string>{"temporary holds new, target holds old",
                                              "folder, target holds new"}));
}

// A write in progress holds its temporary locked, so that another process's clean-up (run
// here in the middle of the write) spares it, while a temporary nobody holds goes.
TEST_F(AtomicFileTest, CleanUpSparesALiveWriteAndRemovesAnAbandonedOne) {
  // The name is ".tmp" plus six letters or digits, the pattern the clean-up removes. Nothing holds
  // the file.
  const fs::path abandoned = folder_ / ".tmpAb3dE9";
  std::ofstream(abandoned) << "half";
  const fs::path target = folder_ / "wallet.json";
  bool cleaned = false;
  const SyncObserver clean_up = [&](const fs::path& synced) {
    // Clean-up runs while the temporary is being synced, when the live write still holds it.
    if (synced == folder_) return;
    remove_abandoned_temporaries(folder_);
    cleaned = true;
    EXPECT_TRUE(fs::exists(synced)) << "the live write's temporary was removed";
    EXPECT_FALSE(fs::exists(abandoned));
  };
  ASSERT_TRUE(write_file_atomically(target, "saved", step_name, {.synced = clean_up}).ok());
  EXPECT_TRUE(cleaned);
  EXPECT_EQ(read(target), "saved");
  EXPECT_EQ(names(), std::vector<std::string>{"wallet.json"});
}

// Only the writer's own pattern (".tmp" and six letters or digits), only regular files.
TEST_F(AtomicFileTest, CleanUpTouchesNothingButAbandonedTemporaries) {
  // Each of these has the wrong length, a '-', or no leading dot, so each survives. The directory
  // and the symbolic link below also survive, and only ".tmpStale1" is removed.
  const std::vector<std::string> kept = {"wallet.json", ".tmpAB12",  ".tmpABCDEF7",
                                         ".tmpAB-12x",  "tmpABCDEF", "notes.txt"};
  for (const auto& name : kept) std::ofstream(folder_ / name) << "x";
  std::ofstream(folder_ / ".tmpStale1") << "x";
  fs::create_directory(folder_ / ".tmpFolder");
  fs::create_symlink(folder_ / "notes.txt", folder_ / ".tmpLinked");
  remove_abandoned_temporaries(folder_);
  std::vector<std::string> left = names();
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {".tmpFolder", ".tmpLinked"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

}  // namespace
}  // namespace quillory
