#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "quillory/result.hpp"

namespace quillory::host {

// A file the page saves through the web view's download: WebKit writes it into a private
// staging folder beside the chosen target, and only a complete file is moved over the target,
// in one rename, readable by the user alone. A failed or cancelled download leaves the target
// as it was.
class StagedSave {
 public:
  // Makes the staging folder (mode 0700) in the target's folder.
  static Result<StagedSave> begin(const std::filesystem::path& target);

  StagedSave(StagedSave&& other) noexcept;
  StagedSave& operator=(StagedSave&& other) noexcept;
  StagedSave(const StagedSave&) = delete;
  StagedSave& operator=(const StagedSave&) = delete;
  ~StagedSave();  // removes the staging folder and whatever it still holds

  // Where the download is written.
  const std::filesystem::path& staged() const { return staged_; }
  const std::filesystem::path& target() const { return target_; }

  // Mode 0600, flushed to disk, renamed over the target, the folder flushed.
  Status publish();

 private:
  StagedSave(std::filesystem::path target, std::filesystem::path folder);
  void discard();

  std::filesystem::path target_;
  std::filesystem::path folder_;
  std::filesystem::path staged_;
};

// The save dialog's answer under automation (tests): the first line of the answer file is the
// target path; "cancel" or an empty file answers as the dialog's Cancel button would.
struct SaveAnswer {
  std::optional<std::filesystem::path> target;  // none: cancelled
};
Result<SaveAnswer> read_save_answer(const std::filesystem::path& answer_file);

// The page's report of one download: {"url", "outcome": saved|cancelled|failed, "error"?}.
std::string download_report_script(const std::string& url, const std::string& outcome,
                                   const std::string& error);

}  // namespace quillory::host
