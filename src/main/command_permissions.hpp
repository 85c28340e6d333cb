#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillory::host {

// Who may call which host command, in one table (command_permissions.cpp), the way a
// capability file lists a window's powers. A command the table does not grant to the caller
// is refused before it is even looked up.

// The pages that may call a command: every page of the program's own origin, and only in the
// window's main frame (the web view admits no other frame, see navigation_policy.hpp).
enum class Callers { AppPages };

struct CommandGrant {
  std::string_view command;
  Callers callers;
};

const std::vector<CommandGrant>& command_grants();

// The one answer to a caller that may not call a command, whatever the command.
inline constexpr const char* kCallerRefused = "This page may not call the wallet host";

// True for an address of the program's own pages, exactly as WebKit writes it:
// "quillory://app/" and a path. Any other scheme, host, port, user part or spelling is not.
bool is_app_page(std::string_view uri);

// Whether the page at `page_uri` may call `command`. Unlisted commands are granted to no one.
bool may_call(std::string_view command, std::string_view page_uri);

// Commands of `registered` that the table does not list: a programming error at start-up.
std::vector<std::string> ungranted(const std::vector<std::string>& registered);

}  // namespace quillory::host
