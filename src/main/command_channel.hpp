#pragma once

#include <webkit2/webkit2.h>

#include "dispatcher.hpp"

namespace quillory::host {

// The page calls `webkit.messageHandlers.quillory.postMessage({command, args})`, which returns
// a promise: resolved with the command's JSON answer, rejected with its one failure text.
inline constexpr const char* kChannelName = "quillory";

void install_command_channel(WebKitUserContentManager* manager, Dispatcher& dispatcher);

}  // namespace quillory::host
