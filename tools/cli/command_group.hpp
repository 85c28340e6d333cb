#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quillory::cli {

// One command group ("noun", "tx", "key", ...). `run` gets the words after the group name and
// returns the process exit status; failures print their message on standard error.
struct CommandGroup {
  std::string name;
  std::string summary;
  std::function<int(const std::vector<std::string>& args)> run;
};

std::vector<CommandGroup>& command_groups();

// Defined at namespace scope in each group's file: `static GroupRegistration reg{{...}};`.
struct GroupRegistration {
  explicit GroupRegistration(CommandGroup group);
};

// Shared helpers for the groups.
int fail_with(const std::string& message);  // prints to stderr, returns 1
int usage_error(const std::string& usage);  // prints "usage: ..." to stderr, returns 2

}  // namespace quillory::cli
