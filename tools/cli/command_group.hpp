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

// One per *_commands.cpp file; main.cpp lists them all.
CommandGroup key_group();
CommandGroup noun_group();
CommandGroup shamir_group();
CommandGroup sign_group();
CommandGroup tx_group();
CommandGroup vanity_group();
CommandGroup vault_group();
CommandGroup verify_group();
CommandGroup wallet_group();

// Shared helpers for the groups.
int fail_with(const std::string& message);  // prints to stderr, returns 1
int usage_error(const std::string& usage);  // prints "usage: ..." to stderr, returns 2

}  // namespace quillory::cli
