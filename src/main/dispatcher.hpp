#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "quillory/result.hpp"
#include "task_pool.hpp"

namespace quillory::host {

using Json = nlohmann::json;
using Reply = std::function<void(Result<Json>)>;

enum class ArgType { Text, TextList, Object, Boolean, U64, ByteList, Any };

struct ArgSpec {
  std::string name;
  ArgType type;
  bool optional = false;  // absent or null is accepted
};

// Where a command's body runs. Synchronous bodies run inside the dispatcher on the main thread;
// tasks and blocking bodies run on their pools and are answered on the main thread; callback
// bodies start work on the main loop and answer through the reply themselves.
enum class Runs { Sync, Task, Blocking, Callback };

using CommandBody = std::function<Result<Json>(const Json& args)>;
using CommandStart = std::function<void(const Json& args, Reply reply)>;

struct Command {
  std::vector<ArgSpec> args;
  Runs runs = Runs::Sync;
  CommandBody body;    // Sync, Task, Blocking
  CommandStart start;  // Callback
};

inline Command run_command(Runs runs, std::vector<ArgSpec> args, CommandBody body) {
  return Command{std::move(args), runs, std::move(body), nullptr};
}

inline Command callback_command(std::vector<ArgSpec> args, CommandStart start) {
  return Command{std::move(args), Runs::Callback, nullptr, std::move(start)};
}

// Runs a job on the main thread (the window's event loop).
using MainThreadPoster = std::function<void(std::function<void()>)>;

// The one handler of every host command: selects by exact name, checks the arguments by name
// and type before any body runs, and runs the body where its table entry says.
class Dispatcher {
 public:
  explicit Dispatcher(MainThreadPoster post_to_main, std::size_t task_threads = 2,
                      std::size_t blocking_threads = 4);

  void add(const std::string& name, Command command);
  bool knows(const std::string& name) const { return commands_.contains(name); }
  std::vector<std::string> names() const;

  // `reply` is called exactly once, always on the main thread.
  void dispatch(const std::string& name, const Json& args, const Reply& reply);

 private:
  void run_on_pool(TaskPool& pool, const std::string& name, const Command& command,
                   const Json& args, const Reply& reply);

  MainThreadPoster post_to_main_;
  std::map<std::string, Command> commands_;
  TaskPool tasks_;
  TaskPool blocking_;
};

// The argument check alone, exposed for tests: the failure text names the argument and command.
Status check_arguments(const std::string& command, const std::vector<ArgSpec>& specs,
                       const Json& args);

}  // namespace quillory::host
