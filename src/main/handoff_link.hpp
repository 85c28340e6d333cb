#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillory::host {

// The first argument that is a "quillory:" link, or empty.
std::string_view handoff_link(const std::vector<std::string_view>& arguments);

// The desktop entry starts the program with a "quillory:" link (a handoff request). Answers the
// link's query, with its "?", to put on the interface's start address, which reads and then
// removes it; empty when no argument is such a link or its query holds characters a URL query
// may not.
std::string handoff_query(const std::vector<std::string_view>& arguments);

}  // namespace quillory::host
