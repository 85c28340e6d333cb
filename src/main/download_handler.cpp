/*
 * Saves each download the web context starts through a staging file. on_started attaches a
 * Transfer as object data freed with the download, and its three signal handlers find it again by
 * key. decide-destination takes the target from an answer file or a native save dialog and points
 * WebKit at the staged path. failed records why it stopped, and finished publishes or reports the
 * recorded outcome. The page learns the result once, through an evaluated script.
 */
#include "download_handler.hpp"

#include <memory>
#include <string>
#include <utility>

#include "saved_file.hpp"

namespace quillory::host {
namespace {

enum class Outcome { kSaved, kCancelled, kFailed };

const char* outcome_name(Outcome outcome) {
  switch (outcome) {
    case Outcome::kSaved:
      return "saved";
    case Outcome::kCancelled:
      return "cancelled";
    case Outcome::kFailed:
      return "failed";
  }
  return "failed";
}

// One download from the dialog to the report; owned by the download object's data.
struct Transfer {
  GtkWindow* parent = nullptr;
  std::optional<std::filesystem::path> answer_file;
  std::string url;
  std::optional<StagedSave> staged;
  std::optional<Outcome> outcome;  // decided before WebKit finishes (a cancel or a failure)
  std::string error;
  // Set by the first report so that later calls do nothing.
  bool reported = false;
};

Transfer* transfer_of(WebKitDownload* download) {
  return static_cast<Transfer*>(g_object_get_data(G_OBJECT(download), "quillory-transfer"));
}

void report(WebKitDownload* download, Outcome outcome, const std::string& error) {
  Transfer* transfer = transfer_of(download);
  if (transfer == nullptr || transfer->reported) return;
  transfer->reported = true;
  // The staged save is released before the page hears the result, whether or not it was published.
  transfer->staged.reset();
  WebKitWebView* view = webkit_download_get_web_view(download);
  // A download with no view left is marked reported but tells no one.
  if (view == nullptr) return;
  const std::string script = download_report_script(transfer->url, outcome_name(outcome), error);
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

// Stops the transfer; WebKit then emits "failed" and "finished", which report `outcome`.
void stop(WebKitDownload* download, Outcome outcome, std::string error) {
  // Assumes the Transfer is attached, which on_started does before connecting any handler that
  // leads here.
  Transfer* transfer = transfer_of(download);
  transfer->outcome = outcome;
  transfer->error = std::move(error);
  webkit_download_cancel(download);
}

void save_to(WebKitDownload* download, const std::optional<std::filesystem::path>& target) {
  // No target, as when the dialog is cancelled, stops the download as cancelled with an empty
  // error text.
  if (!target) return stop(download, Outcome::kCancelled, "");
  auto staged = StagedSave::begin(*target);
  if (!staged) return stop(download, Outcome::kFailed, staged.message());
  Transfer* transfer = transfer_of(download);
  transfer->staged.emplace(std::move(staged.value()));
  // WebKit writes to the staged file, not the chosen one; the target is reached only when
  // on_finished publishes.
  g_autofree char* uri = g_filename_to_uri(transfer->staged->staged().c_str(), nullptr, nullptr);
  // Overwrite is allowed so a file already at the staged path does not fail the download.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
}

void on_dialog_response(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* download = static_cast<WebKitDownload*>(data);
  std::optional<std::filesystem::path> target;
  // Anything but accept, such as cancel or closing the dialog, leaves no target and so cancels.
  if (response == GTK_RESPONSE_ACCEPT) {
    g_autofree char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (path != nullptr) target = std::filesystem::path(path);
  }
  save_to(download, target);
  g_object_unref(dialog);
  // Drops the reference taken when the response handler was connected.
  g_object_unref(download);
}

gboolean on_decide_destination(WebKitDownload* download, char* suggested, gpointer) {
  Transfer* transfer = transfer_of(download);
  if (transfer->answer_file) {
    auto answer = read_save_answer(*transfer->answer_file);
    if (!answer)
      stop(download, Outcome::kFailed, answer.message());
    else
      save_to(download, answer->target);
    // Returning TRUE stops other handlers, WebKit's own choice of destination included; in the
    // dialog branch the destination is set later.
    return TRUE;
  }
  // The native dialog (the desktop's file chooser portal where one runs) asks for the place and
  // confirms an overwrite; the download waits for its answer.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      "Save File", transfer->parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_name(chooser, suggested != nullptr ? suggested : "download");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // The extra reference keeps the download alive until the dialog answers.
  g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), g_object_ref(download));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
  Transfer* transfer = transfer_of(download);
  if (transfer->outcome) return;  // our own cancel: its reason is already set
  const bool by_user =
      g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
  transfer->outcome = by_user ? Outcome::kCancelled : Outcome::kFailed;
  transfer->error = by_user ? "" : error->message;
}

void on_finished(WebKitDownload* download, gpointer) {
  Transfer* transfer = transfer_of(download);
  if (transfer->outcome) return report(download, *transfer->outcome, transfer->error);
  // With no outcome and no staged save, no destination was ever set, so nothing was written.
  if (!transfer->staged) return report(download, Outcome::kFailed, "The file was not written");
  const Status published = transfer->staged->publish();
  if (!published) return report(download, Outcome::kFailed, published.message());
  report(download, Outcome::kSaved, "");
}

}  // namespace

DownloadHandler::DownloadHandler(GtkWindow* parent,
                                 std::optional<std::filesystem::path> answer_file)
    : parent_(parent), answer_file_(std::move(answer_file)) {}

void DownloadHandler::attach(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_started), this);
}

void DownloadHandler::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto* handler = static_cast<DownloadHandler*>(self);
  auto transfer = std::make_unique<Transfer>();
  transfer->parent = handler->parent_;
  transfer->answer_file = handler->answer_file_;
  if (WebKitURIRequest* request = webkit_download_get_request(download))
    transfer->url = webkit_uri_request_get_uri(request);
  // The download owns the Transfer from here; the key must match the one transfer_of reads.
  g_object_set_data_full(G_OBJECT(download), "quillory-transfer", transfer.release(),
                         [](gpointer data) { delete static_cast<Transfer*>(data); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace quillory::host
