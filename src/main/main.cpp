// The desktop host: one window whose web view runs the whole interface from embedded assets.
#include <gtk/gtk.h>
#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

#include "app_description.hpp"
#include "command_permissions.hpp"
#include "dispatcher.hpp"
#include "handoff_link.hpp"
#include "host_commands.hpp"
#include "host_plugins.hpp"
#include "host_state.hpp"
#include "main_window.hpp"
#include "quillory/release_settings.hpp"
#include "quillory/storage/wallet_storage.hpp"
#include "single_instance.hpp"
#include "update_service.hpp"

namespace {

using namespace quillory::host;

constexpr int kDescriptionFailedStatus = 101;
constexpr std::size_t kDescriptionStackBytes = 8u << 20;

struct DescriptionJob {
  std::optional<quillory::Result<AppDescription>> result;
};

void* build_description(void* job) {
  static_cast<DescriptionJob*>(job)->result = build_app_description(embedded_assets());
  return nullptr;
}

// The description is built on its own thread with an 8 MiB stack, which the main thread joins.
quillory::Result<AppDescription> build_description_on_big_stack() {
  DescriptionJob job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kDescriptionStackBytes);
  pthread_t thread;
  const int started = pthread_create(&thread, &attributes, build_description, &job);
  pthread_attr_destroy(&attributes);
  if (started != 0) return quillory::fail(std::strerror(started));
  pthread_join(thread, nullptr);
  if (!job.result) return quillory::fail("description thread ended without a result");
  return std::move(*job.result);
}

void post_to_main(std::function<void()> job) {
  auto* heap = new std::function<void()>(std::move(job));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool has_flag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], flag) == 0) return true;
  }
  return false;
}

// Answers no value when this launch is to go on as the running program; otherwise the exit
// status (the link went to the instance already running, or it could not be reached).
std::optional<int> become_single_instance(const std::vector<std::string_view>& arguments,
                                          std::unique_ptr<SingleInstance>& instance) {
  const std::string data_dir =
      std::string(g_get_user_data_dir()) + "/" + quillory::release::kAppIdentifier;
  std::string message;
  switch (SingleInstance::claim_or_forward(instance_folder(g_get_user_runtime_dir(), data_dir),
                                           std::string(handoff_link(arguments)), instance,
                                           message)) {
    case SingleInstance::Role::kPrimary:
      return std::nullopt;
    case SingleInstance::Role::kForwarded:
      return 0;
    case SingleInstance::Role::kFailed:
      break;
  }
  std::cerr << "quillory: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  g_set_prgname(quillory::release::kAppIdentifier);
  g_set_application_name(quillory::release::kProductName);
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  std::unique_ptr<SingleInstance> instance;
  if (const auto status = become_single_instance(arguments, instance)) return *status;

  StateRegistry state;
  state.manage(std::make_unique<quillory::storage::WalletStorage>());
  state.manage(std::make_unique<HardwareState>());
  auto& updates = state.manage(std::make_unique<AppUpdates>());
  state.manage(make_update_service(updates, state.get<HardwareState>(),
                                   std::vector<std::string>(argv, argv + argc)));
  state.get<quillory::storage::WalletStorage>().remove_interrupted_saves();

  Dispatcher dispatcher(post_to_main);
  register_host_commands(dispatcher, state);

  auto plugins = make_host_plugins();
  if (!plugins.ok()) {
    std::cerr << "quillory: invalid URL allow-list: " << plugins.message() << "\n";
    return kDescriptionFailedStatus;
  }
  register_host_plugins(dispatcher, **plugins);
  if (const auto missing = ungranted(dispatcher.names()); !missing.empty()) {
    std::cerr << "quillory: command " << missing.front() << " has no entry in the grant table\n";
    return kDescriptionFailedStatus;
  }

  auto description = build_description_on_big_stack();
  if (!description.ok()) {
    std::cerr << "quillory: cannot build the application description: " << description.message()
              << "\n";
    return kDescriptionFailedStatus;
  }

  WindowOptions options;
  options.automation = has_flag(argc, argv, "--automation");
  options.start_query = handoff_query(arguments);
  options.unguarded_navigation =
      options.automation && has_flag(argc, argv, "--test-unguarded-navigation");
  // The message is the same for every cause; the line after it tells them apart in a log.
  if (!gtk_init_check(&argc, &argv)) {
    std::cerr << "Unable to start Quillory\nThe display could not be opened.\n";
    return 1;
  }
  MainWindow window(*description, dispatcher, state.get<HardwareState>(), options);
  if (!window.create()) {
    std::cerr << "Unable to start Quillory\nThe window or its web view could not be created.\n";
    return 1;
  }
  window.show();
  instance->on_link([&window](const std::string& link) { window.hand_in(handoff_query({link})); });
  gtk_main();
  // A launch from now on starts a program of its own instead of handing its link to this one.
  instance.reset();
  return 0;
}
