/*
 * Small GLib helpers shared by the HTTP bridge and the link opener. They turn a GError into its
 * text and free it, force network text to valid UTF-8, and deliver an answer to a completion
 * later, from an idle source on a chosen main context.
 */
#include "glib_support.hpp"

#include <utility>

namespace quillory::net::detail {
namespace {

struct Posted {
  Completion done;
  Result<nlohmann::json> answer;
};

gboolean run_posted(gpointer data) {
  auto* posted = static_cast<Posted*>(data);
  posted->done(std::move(posted->answer));
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<Posted*>(data); }

}  // namespace

std::string take_message(GError* error) {
  std::string message = error != nullptr ? error->message : "Unknown error";
  if (error != nullptr) g_error_free(error);
  return message;
}

std::string valid_utf8(const char* text) {
  if (text == nullptr) return {};
  gchar* valid = g_utf8_make_valid(text, -1);
  std::string result(valid);
  g_free(valid);
  return result;
}

void post(GMainContext* context, Completion done, Result<nlohmann::json> answer) {
  GSource* source = g_idle_source_new();
  // The source owns the Posted box, and free_posted deletes it when the source is destroyed,
  // whether or not the callback ran.
  g_source_set_callback(source, run_posted, new Posted{std::move(done), std::move(answer)},
                        free_posted);
  g_source_attach(source, context);
  g_source_unref(source);
}

}  // namespace quillory::net::detail
