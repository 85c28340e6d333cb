#include "quillory/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace quillory {
namespace {

namespace fs = std::filesystem;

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
  return "?";
}

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quillory-atomic-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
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
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AtomicFileTest, KeepsAnExistingFileWhenAskedNotToReplace) {
  const fs::path target = folder_ / "vault.json";
  ASSERT_TRUE(write_file_atomically(target, "first", step_name, {.replace = false}).ok());
  Status again = write_file_atomically(target, "second", step_name, {.replace = false});
  EXPECT_EQ(again.message(), "exists");
  EXPECT_EQ(read(target), "first");
  EXPECT_EQ(names(), std::vector<std::string>{"vault.json"});
}

TEST_F(AtomicFileTest, NamesTheStepThatFailed) {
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

}  // namespace
}  // namespace quillory
