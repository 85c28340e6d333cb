#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "dispatcher.hpp"

namespace quillory::host {

// The page calls `webkit.messageHandlers.quillory.postMessage({command, args})`, which returns
// a promise: resolved with the command's JSON answer, rejected with its one failure text.
inline constexpr const char* kChannelName = "quillory";

// The address of the page currently in the window's main frame.
using PageUri = std::function<std::string()>;

// Only the program's own pages are answered (command_permissions.hpp); any other caller gets
// one refusal text and nothing runs.
void install_command_channel(WebKitUserContentManager* manager, Dispatcher& dispatcher,
                             PageUri page_uri);

}  // namespace quillory::host
