#include "host_commands.hpp"

namespace quillory::host {

namespace {

void register_update_guard(Dispatcher& dispatcher, HardwareState& hardware) {
  dispatcher.add("hardware_protect_update",
                 run_command(Runs::Sync, {{"active", ArgType::Boolean}},
                             [&hardware](const Json& args) -> Result<Json> {
                               hardware.update_in_progress.store(args["active"].get<bool>());
                               return Json();
                             }));
}

}  // namespace

void register_host_commands(Dispatcher& dispatcher, StateRegistry& state) {
  register_update_guard(dispatcher, state.get<HardwareState>());
}

}  // namespace quillory::host
