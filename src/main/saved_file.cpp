/*
 * Stages a download in a private folder beside its target and moves it over the target only once
 * it is complete. begin makes the folder with mkdtemp, the download is written to staged(),
 * publish sets the mode, flushes and renames, and the destructor or a move assignment removes
 * whatever folder the object still owns. An empty folder_ marks an object that owns no folder.
 * read_save_answer and download_report_script serve the automated save dialog and the page's
 * report of a download.
 */
#include "saved_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

namespace quillory::host {
namespace fs = std::filesystem;

namespace {

// Opens the path only to fsync it; true only when both fsync and close succeed, and close is
// attempted even after a failed fsync so the descriptor is never left open.
bool sync_path(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

}  // namespace

StagedSave::StagedSave(fs::path target, fs::path folder)
    : target_(std::move(target)),
      folder_(std::move(folder)),
      staged_(folder_ / target_.filename()) {}

StagedSave::StagedSave(StagedSave&& other) noexcept
    : target_(std::move(other.target_)),
      folder_(std::exchange(other.folder_, {})),
      staged_(std::move(other.staged_)) {}

StagedSave& StagedSave::operator=(StagedSave&& other) noexcept {
  if (this != &other) {
    // Removes this object's own staging folder before taking over the other's.
    discard();
    target_ = std::move(other.target_);
    folder_ = std::exchange(other.folder_, {});
    staged_ = std::move(other.staged_);
  }
  return *this;
}

StagedSave::~StagedSave() { discard(); }

void StagedSave::discard() {
  if (folder_.empty()) return;
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
  folder_.clear();
}

Result<StagedSave> StagedSave::begin(const fs::path& target) {
  if (!target.is_absolute() || !target.has_filename()) return fail("Choose a file name to save to");
  // The staging folder sits in the target's folder so the final rename stays within one file
  // system; mkdtemp replaces XXXXXX and creates the folder with mode 0700, e.g. /data/notes.txt
  // stages at /data/.quillory-save-k3Pq9z/notes.txt.
  std::string pattern = (target.parent_path() / ".quillory-save-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    return fail("Unable to write to " + target.parent_path().string());
  return StagedSave(target, fs::path(pattern));
}

Status StagedSave::publish() {
  if (::chmod(staged_.c_str(), 0600) != 0) return fail("The file was not written");
  if (!sync_path(staged_, O_RDONLY)) return fail("Unable to write the file to disk");
  if (::rename(staged_.c_str(), target_.c_str()) != 0)
    return fail("Unable to save over " + target_.string());
  // The rename is durable once the folder is: a failure here leaves a complete file in place.
  sync_path(target_.parent_path(), O_RDONLY | O_DIRECTORY);
  // After the rename the staged file is gone, so this removes an empty folder; on any earlier
  // failure the folder stays until the destructor runs.
  discard();
  return {};
}

Result<SaveAnswer> read_save_answer(const fs::path& answer_file) {
  std::ifstream in(answer_file);
  if (!in) return fail("Unable to read the save answer " + answer_file.string());
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  // Only the first line is read; a relative path passes here and is refused later by
  // StagedSave::begin.
  if (line.empty() || line == "cancel") return SaveAnswer{};
  return SaveAnswer{fs::path(line)};
}

std::string download_report_script(const std::string& url, const std::string& outcome,
                                   const std::string& error) {
  nlohmann::json detail = {{"url", url}, {"outcome", outcome}};
  // The error field appears only when there is error text.
  if (!error.empty()) detail["error"] = error;
  // ASCII-only JSON is a JavaScript literal too.
  return "window.dispatchEvent(new CustomEvent('quillory-download', {detail: " +
         detail.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + "}));";
}

}  // namespace quillory::host
