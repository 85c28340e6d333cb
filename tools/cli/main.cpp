/*
 * Dispatches the first command-line word to one of the command groups, hands that group every word
 * after it, and prints help or the version itself. The exit status is 0 on success, 1 when a
 * command fails (fail_with) and 2 for a usage problem (usage_error, no arguments or an unknown
 * group).
 */
#include <iostream>

#include "command_group.hpp"
#include "quillory/version.hpp"

namespace quillory::cli {

int fail_with(const std::string& message) {
  std::cerr << message << "\n";
  return 1;
}

int usage_error(const std::string& usage) {
  std::cerr << "usage: " << usage << "\n";
  return 2;
}

namespace {

// Every group, in the order the help lists them.
std::vector<CommandGroup> command_groups() {
  return {key_group(),    noun_group(),  shamir_group(), sign_group(),  tx_group(),
          vanity_group(), vault_group(), verify_group(), wallet_group()};
}

void print_help() {
  std::cout << "quillory-cli " << version() << ": the Quillory core on the command line\n\n"
            << "usage: quillory-cli GROUP COMMAND [ARGS...]\n\ngroups:\n";
  for (const auto& group : command_groups())
    std::cout << "  " << group.name << "\t" << group.summary << "\n";
}

}  // namespace
}  // namespace quillory::cli

int main(int argc, char** argv) {
  using namespace quillory::cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    print_help();
    // Asking for help succeeds, but running with no arguments prints the same help and exits 2 as
    // a usage error.
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "--version") {
    std::cout << quillory::version() << "\n";
    return 0;
  }
  // Group names are compared exactly, and the first match gets all the remaining words.
  for (const auto& group : command_groups()) {
    if (group.name == args[0]) return group.run({args.begin() + 1, args.end()});
  }
  std::cerr << "unknown command group: " << args[0] << " (see quillory-cli --help)\n";
  return 2;
}
