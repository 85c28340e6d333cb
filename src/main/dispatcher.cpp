/*
 * Routes each host command by exact name to its table entry. dispatch rejects unknown names and
 * mistyped arguments through the reply. It then runs the body in place, hands the reply to a
 * callback starter, or posts the body to one of two pools, whose result is posted back to the main
 * thread. Exceptions from a body become failure results.
 */
#include "dispatcher.hpp"

#include <exception>
#include <memory>

#include "command_wipe.hpp"

namespace quillory::host {

namespace {

// A non-array is refused, while an empty array passes for any element test.
bool all_of_type(const Json& list, bool (*is)(const Json&)) {
  if (!list.is_array()) return false;
  for (const auto& item : list) {
    if (!is(item)) return false;
  }
  return true;
}

bool is_text(const Json& value) { return value.is_string(); }

// Parsed JSON holds non-negative integers as unsigned, values built in C++ as signed.
bool is_natural(const Json& value) {
  // For example, a parsed 7 is unsigned and passes; Json(-1) built in C++ is signed and fails.
  return value.is_number_unsigned() ||
         (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

// 255 passes and 256 does not; negatives are already refused by is_natural.
bool is_byte(const Json& value) { return is_natural(value) && value.get<std::uint64_t>() <= 255; }

bool has_type(const Json& value, ArgType type) {
  switch (type) {
    case ArgType::Text:
      return value.is_string();
    case ArgType::TextList:
      return all_of_type(value, is_text);
    case ArgType::Object:
      return value.is_object();
    case ArgType::Boolean:
      return value.is_boolean();
    case ArgType::U64:
      return is_natural(value);
    case ArgType::ByteList:
      return all_of_type(value, is_byte);
    case ArgType::Any:
      return true;
  }
  return false;
}

const char* type_name(ArgType type) {
  switch (type) {
    case ArgType::Text:
      return "a text";
    case ArgType::TextList:
      return "a list of texts";
    case ArgType::Object:
      return "a JSON object";
    case ArgType::Boolean:
      return "a boolean";
    case ArgType::U64:
      return "an unsigned 64-bit integer";
    case ArgType::ByteList:
      return "a list of byte values";
    case ArgType::Any:
      return "a JSON value";
  }
  return "a value";
}

// A body that ends by an exception answers a failure instead of taking the process down; the
// state it guarded marks itself unavailable.
Result<Json> run_guarded(const std::string& name, const CommandBody& body, const Json& args) {
  try {
    return body(args);
  } catch (const std::exception&) {
    return fail("command " + name + " ended abnormally");
  }
}

}  // namespace

Status check_arguments(const std::string& command, const std::vector<ArgSpec>& specs,
                       const Json& args) {
  // Null args count as no arguments at all, so they satisfy optional specs, and a required spec
  // then reports its key missing.
  if (!args.is_object() && !args.is_null()) {
    return fail("invalid args for command " + command + ": expected an object of arguments");
  }
  for (const auto& spec : specs) {
    // A null value counts as absent, so null for an optional argument is skipped without a type
    // check.
    const bool present = args.is_object() && args.contains(spec.name) && !args[spec.name].is_null();
    if (!present) {
      if (spec.optional) continue;
      return fail("invalid args `" + spec.name + "` for command `" + command +
                  "`: missing required key " + spec.name);
    }
    if (!has_type(args[spec.name], spec.type)) {
      return fail("invalid args `" + spec.name + "` for command `" + command + "`: expected " +
                  type_name(spec.type));
    }
  }
  return {};
}

Dispatcher::Dispatcher(MainThreadPoster post_to_main, std::size_t task_threads,
                       std::size_t blocking_threads)
    : post_to_main_(std::move(post_to_main)), tasks_(task_threads), blocking_(blocking_threads) {}

void Dispatcher::add(const std::string& name, Command command) {
  // A second add under the same name replaces the earlier command.
  commands_[name] = std::move(command);
}

std::vector<std::string> Dispatcher::names() const {
  std::vector<std::string> all;
  for (const auto& [name, command] : commands_) all.push_back(name);
  return all;
}

void Dispatcher::dispatch(const std::string& name, const Json& args, const Reply& reply) {
  const auto found = commands_.find(name);
  if (found == commands_.end()) {
    reply(fail("command " + name + " not found"));
    return;
  }
  const Command& command = found->second;
  if (auto checked = check_arguments(name, command.args, args); !checked.ok()) {
    reply(checked.error());
    return;
  }
  switch (command.runs) {
    case Runs::Sync:
      reply(run_guarded(name, command.body, args));
      return;
    case Runs::Callback:
      // The starter owns the reply from here and must call it itself, on the main thread.
      command.start(args, reply);
      return;
    case Runs::Task:
      run_on_pool(tasks_, name, command, args, reply);
      return;
    case Runs::Blocking:
      run_on_pool(blocking_, name, command, args, reply);
      return;
  }
}

void Dispatcher::run_on_pool(TaskPool& pool, const std::string& name, const Command& command,
                             const Json& args, const Reply& reply) {
  // The worker's copy of the arguments is wiped with the job, as the channel wipes its own.
  const std::shared_ptr<Json> copy(new Json(args), [](Json* held) {
    wipe_json(*held);
    delete held;
  });
  // The body is copied into the job, so replacing the command later does not change a running job;
  // `this` is captured, so the dispatcher must outlive jobs still queued.
  pool.post([this, name, body = command.body, copy, reply] {
    Result<Json> result = run_guarded(name, body, *copy);
    // The reply never runs on the worker: it is posted to the main thread with the result moved
    // in.
    post_to_main_([reply, result = std::move(result)]() mutable { reply(std::move(result)); });
  });
}

}  // namespace quillory::host
