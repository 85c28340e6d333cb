#pragma once

#include "dispatcher.hpp"
#include "host_state.hpp"

namespace quillory::host {

// Fills the dispatcher's table with every command the window may call. Names not added here
// are rejected without running anything.
void register_host_commands(Dispatcher& dispatcher, StateRegistry& state);

}  // namespace quillory::host
