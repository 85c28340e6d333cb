#include "command_channel.hpp"

#include <memory>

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

  void answer(const Result<Json>& result) const {
    if (!result.ok()) {
      webkit_script_message_reply_return_error_message(reply, result.message().c_str());
      return;
    }
    const std::string text = result->dump();
    JSCValue* value = jsc_value_new_from_json(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }
};

Json message_json(JSCValue* value) {
  char* text = jsc_value_to_json(value, 0);
  if (text == nullptr) return Json();
  Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  g_free(text);
  return parsed;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer user_data) {
  auto& dispatcher = *static_cast<Dispatcher*>(user_data);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  const Json message = message_json(value);
  if (!message.is_object() || !message.contains("command") || !message["command"].is_string()) {
    pending->answer(fail("malformed command message"));
    return TRUE;
  }
  const Json args = message.value("args", Json::object());
  dispatcher.dispatch(message["command"].get<std::string>(), args,
                      [pending](Result<Json> result) { pending->answer(result); });
  return TRUE;
}

}  // namespace

void install_command_channel(WebKitUserContentManager* manager, Dispatcher& dispatcher) {
  g_signal_connect(manager, "script-message-with-reply-received::quillory", G_CALLBACK(on_message),
                   &dispatcher);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kChannelName,
                                                                         nullptr);
}

}  // namespace quillory::host
