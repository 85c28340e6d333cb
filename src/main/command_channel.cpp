#include "command_channel.hpp"

#include <memory>

#include "answer_encoding.hpp"
#include "command_permissions.hpp"

namespace quillory::host {

namespace {

// Keeps the reply object and its script context alive until the command answers.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // Whatever a command produced, the page gets an answer in valid UTF-8: texts that came from
  // outside (the network, the file system) are repaired, and a value that still cannot be
  // encoded is answered as a failure rather than ending the process inside a GLib callback.
  void answer(const Result<Json>& result) const {
    if (!result.ok()) return fail_with(result.message());
    const Result<std::string> text = encode_answer(*result);
    JSCValue* value = text.ok() ? jsc_value_new_from_json(context, text->c_str()) : nullptr;
    if (value == nullptr)
      return fail_with(text.ok() ? "The host could not encode its answer" : text.message());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }

  void fail_with(const std::string& message) const {
    webkit_script_message_reply_return_error_message(reply, valid_utf8(message).c_str());
  }
};

struct Channel {
  Dispatcher& dispatcher;
  PageUri page_uri;
};

Json message_json(JSCValue* value) {
  char* text = jsc_value_to_json(value, 0);
  if (text == nullptr) return Json();
  Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  g_free(text);
  return parsed;
}

// The caller is judged by the page in the main frame when the message arrives: the
// navigation policy keeps every frame of the view on the program's own pages, so a message
// from anywhere else can only come from a page that should not be there at all.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer user_data) {
  const auto& channel = *static_cast<const Channel*>(user_data);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  const std::string page = channel.page_uri();
  if (!is_app_page(page)) {
    pending->answer(fail(kCallerRefused));
    return TRUE;
  }
  const Json message = message_json(value);
  if (!message.is_object() || !message.contains("command") || !message["command"].is_string()) {
    pending->answer(fail("malformed command message"));
    return TRUE;
  }
  const std::string command = message["command"].get<std::string>();
  if (channel.dispatcher.knows(command) && !may_call(command, page)) {
    pending->answer(fail(kCallerRefused));
    return TRUE;
  }
  const Json args = message.value("args", Json::object());
  channel.dispatcher.dispatch(command, args,
                              [pending](const Result<Json>& result) { pending->answer(result); });
  return TRUE;
}

}  // namespace

void install_command_channel(WebKitUserContentManager* manager, Dispatcher& dispatcher,
                             PageUri page_uri) {
  g_signal_connect_data(
      manager, "script-message-with-reply-received::quillory", G_CALLBACK(on_message),
      new Channel{dispatcher, std::move(page_uri)},
      [](gpointer data, GClosure*) { delete static_cast<Channel*>(data); }, GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kChannelName,
                                                                         nullptr);
}

}  // namespace quillory::host
