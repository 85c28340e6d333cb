/*
 * Binds the window's command names to shared state: wallet storage reads and writes, the
 * update-in-progress flag, and the updater's status, check and install. Each entry goes through
 * run_command with its named, typed arguments and a Runs mode that chooses where the handler runs.
 * The handlers hold the state objects by reference, so the StateRegistry they come from must
 * outlive every call through the dispatcher.
 */
#include "host_commands.hpp"

#include "quillory/storage/wallet_storage.hpp"
#include "update_service.hpp"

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
  dispatcher.add("desktop_storage_clear",
                 run_command(Runs::Sync, {}, [&wallet](const Json&) { return wallet.clear(); }));
}

void register_update_guard(Dispatcher& dispatcher, HardwareState& hardware) {
  dispatcher.add("hardware_protect_update",
                 run_command(Runs::Sync, {{"active", ArgType::Boolean}},
                             [&hardware](const Json& args) -> Result<Json> {
                               // The window's close rules read this same flag, so once the page
                               // sends true the window stays open until it sends false.
                               hardware.update_in_progress.store(args["active"].get<bool>());
                               return Json();
                             }));
}

void register_updates(Dispatcher& dispatcher, updates::Updater& updater) {
  dispatcher.add("desktop_update_status",
                 run_command(Runs::Sync, {}, [&updater](const Json&) -> Result<Json> {
                   return updates::to_json(updater.status());
                 }));
  dispatcher.add("desktop_update_check",
                 run_command(Runs::Task, {}, [&updater](const Json&) -> Result<Json> {
                   return updates::to_json(updater.check());
                 }));
  // Installing waits on the package manager: a blocking worker, never a task thread.
  dispatcher.add("desktop_update_install",
                 run_command(Runs::Blocking, {}, [&updater](const Json&) -> Result<Json> {
                   const Status installed = updater.install();
                   // A failed install answers the Status's error; success answers an empty Json.
                   if (!installed.ok()) return installed.error();
                   return Json();
                 }));
}

}  // namespace

void register_host_commands(Dispatcher& dispatcher, StateRegistry& state) {
  register_storage(dispatcher, state.get<storage::WalletStorage>());
  register_update_guard(dispatcher, state.get<HardwareState>());
  // updater is dereferenced here, so the UpdateService must already hold one when commands are
  // registered.
  register_updates(dispatcher, *state.get<UpdateService>().updater);
}

}  // namespace quillory::host
