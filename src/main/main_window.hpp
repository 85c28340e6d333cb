#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "app_description.hpp"
#include "dispatcher.hpp"
#include "download_handler.hpp"
#include "host_state.hpp"

namespace quillory::host {

struct WindowOptions {
  bool automation = false;  // offer WebKit's automation session (WebDriver)
  std::string start_query;  // "?…" of a handoff link the program was started with, or empty
  // Tests of the command channel's own refusal need a foreign page in the view, which the
  // navigation policy otherwise never lets in. Honoured only together with `automation`, whose
  // driver controls the page completely anyway.
  bool unguarded_navigation = false;
};

// The one "main" window: a web view on the embedded interface. Closing is refused while an
// update or firmware installation holds the update-in-progress flag.
class MainWindow {
 public:
  MainWindow(const AppDescription& description, Dispatcher& dispatcher, HardwareState& hardware,
             WindowOptions options);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  bool create();  // false when the window or web view cannot be made
  void show();
  // A link handed in by a later launch: the window comes forward, and the interface takes the
  // handoff query ("?…", see handoff_query) as if the program had been started with it.
  void hand_in(const std::string& query);

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer self);
  static WebKitWebView* on_create_automation_view(WebKitAutomationSession*, gpointer self);

  WebKitWebContext* make_context() const;
  std::optional<std::filesystem::path> save_answer_file() const;

  const AppDescription& description_;
  Dispatcher& dispatcher_;
  HardwareState& hardware_;
  WindowOptions options_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<DownloadHandler> downloads_;
};

}  // namespace quillory::host
