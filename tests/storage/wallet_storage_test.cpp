/*
 * Tests WalletStorage's get, set, remove and clear against wallet.json in a folder supplied by a
 * callback. The tests cover merging, key order in the written text, messages for damaged or
 * unreadable files, the file mode, the poisoned state after the callback throws, and concurrent
 * sets. A second fixture checks how default_data_dir picks the folder from XDG_DATA_HOME and HOME.
 */
#include "quillory/storage/wallet_storage.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "storage_test_support.hpp"

namespace quillory::storage {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// Expected when wallet.json exists but is not one JSON object in valid UTF-8. kUnreadable is
// expected when the path cannot be read as a regular file.
constexpr const char* kCorrupt =
    "Saved wallet data is unreadable. Preserve wallet.json for recovery.";
constexpr const char* kUnreadable = "Unable to read saved wallet data.";

class WalletStorageTest : public ::testing::Test {
 protected:
  // The folder sits two levels below the temp folder, so a first write has to create parent
  // folders.
  fs::path folder() const { return temp_.path() / "share" / "io.vorn.quillory.desktop"; }
  fs::path file() const { return folder() / "wallet.json"; }
  // Writes raw bytes directly, bypassing storage, to stand for a file edited or damaged from
  // outside.
  void put_file(const std::string& bytes) {
    fs::create_directories(folder());
    write_bytes(file(), bytes);
  }
  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  TempDir temp_;
  // Declared after temp_, so temp_ already exists when the lambda is stored. The folder is looked
  // up on every call rather than fixed at construction.
  WalletStorage storage_{[this] { return std::optional<fs::path>(folder()); }};
};

// Runs all three commands and expects each to fail with `message`.
void expect_all_commands_fail(WalletStorage& storage, const std::string& message) {
  const json keys = json::array({"a"});
  // All four calls run while the list is being built, before any result is checked.
  for (const Result<json>& answer :
       {storage.get(keys), storage.set(json{{"a", 1}}), storage.remove(keys), storage.clear()}) {
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.message(), message);
  }
}

// Reading a missing file answers with an empty object and creates nothing. remove on a missing
// file answers null and writes the empty object.
TEST_F(WalletStorageTest, MissingFileReadsEmptyAndRemoveCreatesEmptyObject) {
  Result<json> got = storage_.get(json::array({"walletState", "x"}));
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, json::object());
  EXPECT_FALSE(fs::exists(folder())) << "a read must not create anything";

  Result<json> removed = storage_.remove(json::array({"x"}));
  ASSERT_TRUE(removed.ok()) << removed.message();
  EXPECT_TRUE(removed->is_null());
  EXPECT_EQ(read_bytes(file()), "{}");
}

TEST_F(WalletStorageTest, SetMergesIntoFileAndWritesCompactSortedText) {
  // The hand-formatted file is read, merged and rewritten in compact form with the keys sorted.
  put_file("{\n  \"b\" : 2\n}\n");
  ASSERT_TRUE(storage_.set(json{{"a", 1}}).ok());
  EXPECT_EQ(read_bytes(file()), R"({"a":1,"b":2})");
}

TEST_F(WalletStorageTest, KeysAreOrderedAsUtf8Bytes) {
  // UTF-16 order would put the musical symbol (a surrogate pair) before U+FF21.
  const json items =
      json::parse(R"({"\uD834\uDD1E":1,"\uFF21":2,"z":3,"":4,"Z":5,"\u00e9":"\u00e9"})");
  ASSERT_TRUE(storage_.set(items).ok());
  EXPECT_EQ(read_bytes(file()),
            "{\"\":4,\"Z\":5,\"z\":3,\"\xC3\xA9\":\"\xC3\xA9\",\"\xEF\xBC\xA1\":2,"
            "\"\xF0\x9D\x84\x9E\":1}");
}

TEST_F(WalletStorageTest, SetReplacesNamedKeysAndKeepsOthersNullIsAValue) {
  ASSERT_TRUE(storage_.set(json{{"a", 1}, {"b", json::array({1, "x"})}}).ok());
  // Setting a key to null stores null; it does not delete the key.
  ASSERT_TRUE(storage_.set(json{{"a", nullptr}, {"c", json{{"n", true}}}}).ok());
  EXPECT_EQ(read_bytes(file()), R"({"a":null,"b":[1,"x"],"c":{"n":true}})");
  Result<json> got = storage_.get(json::array({"a", "c", "missing"}));
  ASSERT_TRUE(got.ok());
  // get answers with only the keys present, so "missing" is left out, while "a" is answered with
  // its stored null.
  EXPECT_EQ(*got, json::parse(R"({"a":null,"c":{"n":true}})"));
}

TEST_F(WalletStorageTest, RemoveDeletesNamedKeysAndIgnoresAbsentOnes) {
  ASSERT_TRUE(storage_.set(json{{"a", 1}, {"b", 2}, {"c", 3}}).ok());
  ASSERT_TRUE(storage_.remove(json::array({"a", "c", "zzz"})).ok());
  EXPECT_EQ(read_bytes(file()), R"({"b":2})");
}

// clear answers null and leaves "{}" rather than deleting the file.
TEST_F(WalletStorageTest, ClearLeavesTheEmptyObject) {
  ASSERT_TRUE(storage_.set(json{{"walletState", {{"wallets", json::array()}}}, {"v", "x"}}).ok());
  Result<json> cleared = storage_.clear();
  ASSERT_TRUE(cleared.ok()) << cleared.message();
  EXPECT_TRUE(cleared->is_null());
  EXPECT_EQ(read_bytes(file()), "{}");
}

TEST_F(WalletStorageTest, RepeatedKeysKeepLastValueAndAnswerOnce) {
  // With a duplicated key in the file, the last value wins, and a key asked for twice appears once
  // in the answer.
  put_file(R"({"a":1,"b":0,"a":2})");
  Result<json> got = storage_.get(json::array({"a", "a"}));
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->dump(), R"({"a":2})");
}

TEST_F(WalletStorageTest, EveryCommandReadsTheFileAfresh) {
  ASSERT_TRUE(storage_.set(json{{"a", 1}}).ok());
  // The hand edit made between two sets survives, so set merges into the file's current content
  // rather than into a cached copy.
  put_file(R"({"a":5,"edited":"by hand"})");
  ASSERT_TRUE(storage_.set(json{{"b", 2}}).ok());
  EXPECT_EQ(read_bytes(file()), R"({"a":5,"b":2,"edited":"by hand"})");
}

TEST_F(WalletStorageTest, DamagedFileFailsEveryCommandAndStaysByteForByte) {
  const std::vector<std::string> damaged = {
      "",           "[]",      "   \n",   "null",        "\"text\"", "42",
      "{\"a\":1}x", "{\"a\":", "{'a':1}", "{\"a\":1}{}", "\xEF\xBB", "{\"bad\":\"\xC3\x28\"}"};
  for (const std::string& bytes : damaged) {
    SCOPED_TRACE(bytes);
    put_file(bytes);
    expect_all_commands_fail(storage_, kCorrupt);
    EXPECT_EQ(read_bytes(file()), bytes);
    // A failing command must leave no temporary behind either.
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"wallet.json"});
  }
}

TEST_F(WalletStorageTest, AnyFormattingOfAnObjectIsAccepted) {
  put_file(" \t\r\n{ \"k\" :\n [ 1 , 2 ] } \n\n");
  Result<json> got = storage_.get(json::array({"k"}));
  ASSERT_TRUE(got.ok()) << got.message();
  EXPECT_EQ(got->dump(), R"({"k":[1,2]})");
}

// A folder where wallet.json should be is reported as unreadable and left in place.
TEST_F(WalletStorageTest, FolderAtTheFilePathIsUnreadable) {
  fs::create_directories(file() / "inside");
  expect_all_commands_fail(storage_, kUnreadable);
  EXPECT_TRUE(fs::is_directory(file() / "inside"));
}

// Opening a FIFO for reading normally waits for a writer. The test returning at all shows that
// storage neither blocks on the FIFO nor replaces it.
TEST_F(WalletStorageTest, SpecialFileAtTheFilePathIsUnreadableWithoutBlocking) {
  fs::create_directories(folder());
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  expect_all_commands_fail(storage_, kUnreadable);
  EXPECT_TRUE(fs::is_fifo(file()));
}

// A callback with no folder fails every command before any file access.
TEST_F(WalletStorageTest, NoDataFolderIsReported) {
  WalletStorage nowhere([] { return std::optional<fs::path>(); });
  expect_all_commands_fail(nowhere, "Missing app data directory");
}

TEST_F(WalletStorageTest, FolderThatCannotBeCreatedIsReported) {
  // "share" is made a file, so the data folder cannot be created beneath it.
  write_bytes(temp_.path() / "share", "a file where a folder should be");
  Result<json> got = storage_.get(json::array({"a"}));
  // A read still succeeds because the missing file reads as empty. Only the write needs the
  // folder.
  ASSERT_TRUE(got.ok()) << got.message();
  EXPECT_EQ(*got, json::object());
  Result<json> set = storage_.set(json{{"a", 1}});
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.message(), "Unable to create wallet directory");
}

TEST_F(WalletStorageTest, WriteCreatesParentsAndOwnerOnlyFileWithoutLeftovers) {
  ASSERT_TRUE(storage_.set(json{{"a", 1}}).ok());
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  // The file is created readable and writable by the owner only, with no group or other bits.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"wallet.json"});
}

// The callback throws on its first call. The exception leaves set, and from then on the storage
// refuses every command, even after the callback works again, while the file keeps its old
// content.
TEST_F(WalletStorageTest, BodyEndingAbnormallyLeavesStorageUnavailable) {
  put_file(R"({"a":1})");
  bool explode = true;
  WalletStorage storage([&]() -> std::optional<fs::path> {
    if (explode) throw std::runtime_error("holder ended abnormally");
    return folder();
  });
  EXPECT_THROW((void)storage.set(json{{"a", 2}}), std::runtime_error);
  explode = false;
  EXPECT_TRUE(storage.poisoned());
  expect_all_commands_fail(storage, "Wallet storage is unavailable");
  EXPECT_EQ(read_bytes(file()), R"({"a":1})");
}

// The file holds "[]", which would fail as damaged, yet it stays byte-for-byte the same after each
// malformed argument: get with a string or with a non-string key, set with an array, and remove
// with an object.
TEST_F(WalletStorageTest, ArgumentsOfTheWrongShapeAreRejectedWithoutTouchingTheFile) {
  put_file("[]");
  EXPECT_FALSE(storage_.get(json("a")).ok());
  EXPECT_FALSE(storage_.get(json::array({"a", 1})).ok());
  EXPECT_FALSE(storage_.set(json::array()).ok());
  EXPECT_FALSE(storage_.remove(json{{"a", 1}}).ok());
  EXPECT_EQ(read_bytes(file()), "[]");
}

// 4 threads times 25 distinct keys gives 100. Each set reads, merges and writes, so the file holds
// all 100 only if no two sets interleave.
TEST_F(WalletStorageTest, ConcurrentSetsNeverLoseAnUpdate) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 25;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([this, t] {
      for (int i = 0; i < kPerThread; ++i) {
        const std::string key = std::to_string(t) + ":" + std::to_string(i);
        // A failing ASSERT here returns only from this thread's lambda, not from the test.
        ASSERT_TRUE(storage_.set(json{{key, i}}).ok());
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  json content = json::parse(read_bytes(file()));
  EXPECT_EQ(content.size(), static_cast<size_t>(kThreads * kPerThread));
}

// Saves XDG_DATA_HOME and HOME before each test and restores or unsets them afterwards, so changes
// to the environment do not leak into other tests.
class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    save("XDG_DATA_HOME", xdg_);
    save("HOME", home_);
  }
  void TearDown() override {
    restore("XDG_DATA_HOME", xdg_);
    restore("HOME", home_);
  }

 private:
  static void save(const char* name, std::optional<std::string>& slot) {
    // The value is copied at once, since later setenv or unsetenv calls may invalidate the pointer
    // getenv returned.
    if (const char* value = std::getenv(name)) slot = value;
  }
  static void restore(const char* name, const std::optional<std::string>& slot) {
    if (slot) {
      ::setenv(name, slot->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::optional<std::string> xdg_;
  std::optional<std::string> home_;
};

// An absolute XDG_DATA_HOME is used directly. An empty or relative value is ignored in favour of
// HOME/.local/share, as is an unset one. With HOME also unset there is no folder.
TEST_F(DataDirTest, FollowsXdgDataHomeThenHome) {
  ::setenv("HOME", "/home/someone", 1);
  ::setenv("XDG_DATA_HOME", "/data/here", 1);
  EXPECT_EQ(default_data_dir(), fs::path("/data/here/io.vorn.quillory.desktop"));
  for (const char* ignored : {"", "relative/dir"}) {
    ::setenv("XDG_DATA_HOME", ignored, 1);
    EXPECT_EQ(default_data_dir(), fs::path("/home/someone/.local/share/io.vorn.quillory.desktop"));
  }
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(default_data_dir(), fs::path("/home/someone/.local/share/io.vorn.quillory.desktop"));
  ::unsetenv("HOME");
  EXPECT_EQ(default_data_dir(), std::nullopt);
}

}  // namespace
}  // namespace quillory::storage
