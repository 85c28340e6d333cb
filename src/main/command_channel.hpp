#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <functional>
#include <string>

#include "dispatcher.hpp"

namespace quillory::host {

// The page posts `{command, args}` as JSON to this path of the program's own origin
// (quillory://app/host/command, Content-Type application/json). A command's answer comes back
// as the JSON body of a 200 response; its one failure text as the plain-text body of a 400.
// Carrying commands as bytes keeps a JavaScript engine out of the host process.
inline constexpr const char* kCommandPath = "/host/command";

// A command message larger than this is refused unread.
inline constexpr std::size_t kMaxCommandBytes = std::size_t{64} << 20;

// The address of the page currently in the window's main frame.
using PageUri = std::function<std::string()>;

// Answers one request to kCommandPath. Only the program's own page in the window's main frame
// is answered (command_permissions.hpp), and only by a request that page's scripts made on its
// own origin; any other caller gets one refusal text and nothing runs.
class CommandChannel {
 public:
  CommandChannel(Dispatcher& dispatcher, PageUri page_uri)
      : dispatcher_(dispatcher), page_uri_(std::move(page_uri)) {}

  void answer(WebKitURISchemeRequest* request) const;

 private:
  Dispatcher& dispatcher_;
  PageUri page_uri_;
};

}  // namespace quillory::host
