/*
 * Builds the single window around a web view: a context with data in the application's own
 * folders, the embedded-asset scheme with the command channel at kCommandPath, the navigation
 * policy, geometry from the description and a download handler. It then loads index.html with any
 * start query; later launches reach the window through hand_in. The close rules and the automation
 * hooks are static GTK callbacks that get the MainWindow back from the user-data pointer, so the
 * object must live as long as the window and the view.
 */
#include "main_window.hpp"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "asset_scheme.hpp"
#include "command_channel.hpp"
#include "navigation_policy.hpp"
#include "quillory/version.hpp"

namespace quillory::host {

MainWindow::MainWindow(const AppDescription& description, Dispatcher& dispatcher,
                       HardwareState& hardware, WindowOptions options)
    : description_(description),
      dispatcher_(dispatcher),
      hardware_(hardware),
      options_(std::move(options)) {}

// Under automation a test answers the save dialog through a file it names (see SaveAnswer).
std::optional<std::filesystem::path> MainWindow::save_answer_file() const {
  const char* path = g_getenv("QUILLORY_AUTOMATION_SAVE_ANSWER");
  // An unset or empty variable, or a run without automation, leaves downloads to the real save
  // dialog.
  if (!options_.automation || path == nullptr || *path == '\0') return std::nullopt;
  return std::filesystem::path(path);
}

WebKitWebContext* MainWindow::make_context() const {
  // Web view data (local storage) lives beside the wallet file and the cache in the
  // application's own folders, which follow XDG_DATA_HOME and XDG_CACHE_HOME.
  const std::string data = std::string(g_get_user_data_dir()) + "/" + description_.identifier;
  const std::string cache = std::string(g_get_user_cache_dir()) + "/" + description_.identifier;
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", (data + "/webview").c_str(), "base-cache-directory",
      (cache + "/webview").c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // The context holds its own reference to the manager, so this one is released at once.
  g_object_unref(manager);
  return context;
}

bool MainWindow::create() {
  WebKitWebContext* context = make_context();
  // The channel asks for the view's current address at each request through this lambda, because
  // view_ is still null here; before the view exists, or while it has no address, the channel sees
  // an empty string.
  auto channel = std::make_shared<const CommandChannel>(dispatcher_, [this] {
    const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
    return std::string(uri != nullptr ? uri : "");
  });
  install_asset_scheme(
      context, description_,
      {kCommandPath, [channel](WebKitURISchemeRequest* request) { channel->answer(request); }});
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }
  view_ =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                   "is-controlled-by-automation", options_.automation, nullptr));
  // The view keeps the context alive, so the local reference goes.
  g_object_unref(context);
  if (view_ == nullptr) return false;
  // Skipped only when main has set unguarded_navigation, which it does only with automation on.
  if (!options_.unguarded_navigation) install_navigation_policy(view_);

  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  const auto& rgb = description_.window.background_rgb;
  // The view is painted in the interface's background colour, fully opaque, before the page draws
  // anything.
  const GdkRGBA background{rgb[0], rgb[1], rgb[2], 1.0};
  webkit_web_view_set_background_color(view_, &background);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (window_ == nullptr) return false;
  const auto& spec = description_.window;
  gtk_widget_set_name(window_, spec.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window_), spec.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), spec.width, spec.height);
  GdkGeometry limits{};
  limits.min_width = spec.min_width;
  limits.min_height = spec.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  // Destroying the window ends gtk_main, after which main drops its single-instance claim.
  g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  downloads_ = std::make_unique<DownloadHandler>(GTK_WINDOW(window_), save_answer_file());
  downloads_->attach(webkit_web_view_get_context(view_));

  // With start_query "?to=a" the first load is kAppOrigin followed by "/index.html?to=a".
  webkit_web_view_load_uri(
      view_, (std::string(kAppOrigin) + "/index.html" + options_.start_query).c_str());
  return true;
}

void MainWindow::show() { gtk_widget_show_all(window_); }

void MainWindow::hand_in(const std::string& query) {
  gtk_window_present(GTK_WINDOW(window_));
  // An empty query still brings the window forward but sends the page nothing.
  if (query.empty()) return;
  // The query is plain URL-query text (handoff_query); as a JSON string it is a script literal.
  const std::string script =
      "window.dispatchEvent(new CustomEvent(\"quillory-handoff\", { detail: " +
      nlohmann::json(query).dump() + " }));";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  // TRUE keeps the window open: an installation is running.
  return window->hardware_.update_in_progress.load() ? TRUE : FALSE;
}

void MainWindow::on_view_close(WebKitWebView*, gpointer self) {
  // The page (or an automation session) asked to close: the same rule as the window's own
  // close button applies.
  auto* window = static_cast<MainWindow*>(self);
  // Without a running installation the window is destroyed, which quits the main loop; otherwise
  // the request is dropped.
  if (!window->hardware_.update_in_progress.load()) gtk_widget_destroy(window->window_);
}

void MainWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                       gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, window->description_.product_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  // Parts that fail to parse stay 0, so a version "2.5" is reported as 2.5.0.
  std::sscanf(version(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, static_cast<guint64>(major),
                                      static_cast<guint64>(minor), static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_automation_view), self);
}

WebKitWebView* MainWindow::on_create_automation_view(WebKitAutomationSession*, gpointer self) {
  // The session drives the existing view instead of a new one.
  return static_cast<MainWindow*>(self)->view_;
}

}  // namespace quillory::host
