#pragma once

#include <functional>
#include <nlohmann/json.hpp>

#include "quillory/result.hpp"

namespace quillory::net {

// Receives an operation's answer exactly once, on the GLib main context that was the
// thread's default when the service was created, and never from inside the starting call.
using Completion = std::function<void(Result<nlohmann::json>)>;

}  // namespace quillory::net
