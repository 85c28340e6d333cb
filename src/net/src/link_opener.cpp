/*
 * Opens http(s) links in the default browser once they pass an allow list. open_url checks the
 * arguments and the URL with checked_url, then hands the normalised URL to the injected launcher;
 * a refused URL is posted back as an error rather than answered directly. launch_default_browser
 * is a launcher that uses GIO's default handler and posts the outcome to the caller's
 * thread-default context.
 */
#include "quillory/net/link_opener.hpp"

#include <gio/gio.h>

#include <memory>
#include <utility>

#include "arguments.hpp"
#include "glib_support.hpp"
#include "http_uri.hpp"

namespace quillory::net {
namespace {

using nlohmann::json;
constexpr const char* kOperation = "open_url";

// Carries the completion and a referenced context across the asynchronous launch; on_launched
// frees both.
struct Launch {
  Completion done;
  GMainContext* context;
};

void on_launched(GObject* /*source*/, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
  GError* error = nullptr;
  Result<json> answer = json(nullptr);
  // A successful launch answers null.
  if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
    answer = fail(detail::take_message(error));
  }
  detail::post(launch->context, std::move(launch->done), std::move(answer));
  g_main_context_unref(launch->context);
}

GMainContext* current_context() { return g_main_context_ref_thread_default(); }

}  // namespace

LinkOpener::LinkOpener(UrlAllowList allow_list, Launcher launcher)
    : allow_list_(std::move(allow_list)), launcher_(std::move(launcher)) {}

void LinkOpener::launch_default_browser(const std::string& url, Completion done) {
  auto* launch = new Launch{std::move(done), current_context()};
  g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, on_launched, launch);
}

Result<std::string> LinkOpener::checked_url(const json& args) const {
  Result<std::string> url = detail::text_argument(args, "url", kOperation);
  if (!url.ok()) return url;
  // A "with" that is null counts as absent.
  if (const auto with = args.find("with"); with != args.end() && !with->is_null()) {
    return fail("Opening links with a named program is not supported");
  }
  Result<detail::UriPtr> uri = detail::parse_http_uri(*url);
  if (!uri.ok() || !allow_list_.allows(detail::parts_of(uri->get()))) {
    return fail("URL not allowed for opening: " + *url);
  }
  // The browser gets the URL as it was checked, so its parser cannot read another host in it.
  char* normalised = g_uri_to_string(uri->get());
  std::string text = normalised;
  g_free(normalised);
  return text;
}

void LinkOpener::open_url(const json& args, Completion done) {
  Result<std::string> url = checked_url(args);
  if (url.ok()) return launcher_(*url, std::move(done));
  // The context reference is held only for the post.
  GMainContext* context = current_context();
  detail::post(context, std::move(done), url.error());
  g_main_context_unref(context);
}

}  // namespace quillory::net
