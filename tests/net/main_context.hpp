#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <optional>

#include "quillory/net/completion.hpp"

namespace quillory::net::testing {

// A private main context made the thread's default for the life of the object, standing in
// for the application's main loop.
class MainContext {
 public:
  MainContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~MainContext() {
    settle();
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  MainContext(const MainContext&) = delete;
  MainContext& operator=(const MainContext&) = delete;

  // Starts an operation and runs the loop until its completion arrives (or 10 s pass).
  std::optional<Result<nlohmann::json>> await(const std::function<void(Completion)>& start) {
    std::optional<Result<nlohmann::json>> answer;
    start([&answer](Result<nlohmann::json> result) { answer = std::move(result); });
    run_until([&] { return answer.has_value(); });
    return answer;
  }

  void run_until(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      run_for(std::chrono::milliseconds(5));
    }
  }

  // Runs whatever is ready, for a short while.
  void settle() { run_for(std::chrono::milliseconds(50)); }

 private:
  void run_for(std::chrono::milliseconds span) {
    const auto deadline = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!g_main_context_iteration(context_, FALSE)) g_usleep(1000);
    }
  }

  GMainContext* context_;
};

}  // namespace quillory::net::testing
