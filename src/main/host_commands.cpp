#include "host_commands.hpp"

#include "quillory/storage/wallet_storage.hpp"

namespace quillory::host {

namespace {

void register_storage(Dispatcher& dispatcher, storage::WalletStorage& wallet) {
  dispatcher.add("desktop_storage_get",
                 run_command(Runs::Sync, {{"keys", ArgType::TextList}},
                             [&wallet](const Json& args) { return wallet.get(args["keys"]); }));
  dispatcher.add("desktop_storage_set",
                 run_command(Runs::Sync, {{"items", ArgType::Object}},
                             [&wallet](const Json& args) { return wallet.set(args["items"]); }));
  dispatcher.add("desktop_storage_remove",
                 run_command(Runs::Sync, {{"keys", ArgType::TextList}},
                             [&wallet](const Json& args) { return wallet.remove(args["keys"]); }));
}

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
  register_storage(dispatcher, state.get<storage::WalletStorage>());
  register_update_guard(dispatcher, state.get<HardwareState>());
}

}  // namespace quillory::host
