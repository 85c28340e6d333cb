#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>

namespace quillory::host {

// Every download the page starts (a recovery phrase, a transaction file, an export) is saved
// where the user says in the desktop's save dialog, through a StagedSave, and the page hears
// the outcome as a "quillory-download" event: saved, cancelled or failed.
class DownloadHandler {
 public:
  // `answer_file`: under automation only, the file that answers the save dialog (tests).
  DownloadHandler(GtkWindow* parent, std::optional<std::filesystem::path> answer_file);
  DownloadHandler(const DownloadHandler&) = delete;
  DownloadHandler& operator=(const DownloadHandler&) = delete;

  void attach(WebKitWebContext* context);

 private:
  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);

  GtkWindow* parent_;
  std::optional<std::filesystem::path> answer_file_;
};

}  // namespace quillory::host
