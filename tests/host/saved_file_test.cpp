/*
 * Tests StagedSave, which makes a staging file in a private folder under the target's folder and
 * lets the caller write there. On publish it replaces the target in one step with owner-only
 * permissions. Staging is gone both after a publish and when an unpublished save is destroyed.
 * Also tests read_save_answer, which reads a chosen path or a cancel from an answer file, and
 * download_report_script, which builds the page event that reports a download's outcome. Each test
 * works in its own mkdtemp folder, which TearDown removes.
 */
#include "saved_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace quillory::host {
namespace {
namespace fs = std::filesystem;

class SavedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern is kept in a mutable string and read back
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "quillory-saved-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static unsigned mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 0777;
  }
  // Entries of the folder other than `except`: staging leftovers.
  std::size_t others(const fs::path& except) const {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) count += entry.path() != except;
    return count;
  }

  fs::path dir_;
};

TEST_F(SavedFileTest, PublishReplacesTheTargetWholeAndOwnerOnly) {
  const fs::path target = dir_ / "quillory-seed-phrase.txt";
  write(target, "an older file");
  ::chmod(target.c_str(), 0644);
  {
    auto save = StagedSave::begin(target);
    ASSERT_TRUE(save) << save.message();
    // The staged file lies one folder below the target's folder, and that folder is mode 0700.
    EXPECT_EQ(save->staged().parent_path().parent_path(), dir_);
    EXPECT_EQ(mode(save->staged().parent_path()), 0700u);
    write(save->staged(), "word word word");
    EXPECT_EQ(read(target), "an older file");  // nothing reaches the target before publish
    ASSERT_TRUE(save->publish());
  }
  EXPECT_EQ(read(target), "word word word");
  // The old file was 0644, yet the published one is 0600, so the old mode is not carried over.
  EXPECT_EQ(mode(target), 0600u);
  EXPECT_EQ(others(target), 0u);
}

TEST_F(SavedFileTest, AnAbandonedSaveLeavesTheTargetAndNoStagingBehind) {
  const fs::path target = dir_ / "tx.psnt";
  write(target, "kept");
  {
    auto save = StagedSave::begin(target);
    ASSERT_TRUE(save);
    // Leaving the scope without a publish discards the half-written staging file.
    write(save->staged(), "half a fi");
  }
  EXPECT_EQ(read(target), "kept");
  EXPECT_EQ(others(target), 0u);
}

TEST_F(SavedFileTest, FailuresAreReportedAndChangeNothing) {
  // A missing parent folder and a relative target both fail in begin, before anything is created.
  EXPECT_FALSE(StagedSave::begin(dir_ / "missing-folder" / "a.txt"));
  EXPECT_FALSE(StagedSave::begin("relative.txt"));
  auto save = StagedSave::begin(dir_ / "a.txt");
  ASSERT_TRUE(save);
  const Status published = save->publish();  // WebKit never wrote the file
  EXPECT_FALSE(published);
  EXPECT_EQ(published.message(), "The file was not written");
  EXPECT_FALSE(fs::exists(dir_ / "a.txt"));
}

TEST_F(SavedFileTest, TheAnswerFileNamesATargetOrCancels) {
  const fs::path answer = dir_ / "answer";
  const struct {
    std::string text;
    std::optional<fs::path> target;
  } cases[] = {
      {"/home/u/phrase.txt\n", fs::path("/home/u/phrase.txt")},
      {"cancel\n", std::nullopt},
      {"", std::nullopt},
  };
  // A path line names the target, while "cancel" and an empty file both mean no target. A missing
  // answer file is an error rather than a cancel.
  for (const auto& c : cases) {
    write(answer, c.text);
    auto read_back = read_save_answer(answer);
    ASSERT_TRUE(read_back) << c.text;
    EXPECT_EQ(read_back->target, c.target) << c.text;
  }
  EXPECT_FALSE(read_save_answer(dir_ / "no-such-answer"));
}

TEST_F(SavedFileTest, TheReportIsOneAsciiEvent) {
  EXPECT_EQ(download_report_script("blob:quillory://app/1", "failed", "Unable to save über"),
            "window.dispatchEvent(new CustomEvent('quillory-download', {detail: "
            "{\"error\":\"Unable to save \\u00fcber\",\"outcome\":\"failed\",\"url\":"
            "\"blob:quillory://app/1\"}}));");
}

}  // namespace
}  // namespace quillory::host
