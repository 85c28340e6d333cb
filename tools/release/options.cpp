/*
 * Parses a release subcommand's arguments into Options, checking names against that subcommand's
 * lists of valued options, switches and required options; usage_error prints the tool's complaint
 * and returns exit status 2.
 */
#include "options.hpp"

#include <algorithm>
#include <iostream>

namespace quillory::release {
namespace {

bool listed(const std::vector<std::string_view>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Returns `fallback`, empty by default, when the option was not given.
std::string Options::value(std::string_view name, const std::string& fallback) const {
  const auto found = values.find(name);
  return found != values.end() ? found->second : fallback;
}

Result<Options> parse_options(const std::vector<std::string>& arguments,
                              const std::vector<std::string_view>& valued,
                              const std::vector<std::string_view>& switches,
                              const std::vector<std::string_view>& required) {
  Options options;
  // Switches are checked before valued names, so a name in both lists is treated as a switch.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    if (listed(switches, name)) {
      options.switches.insert(name);
    } else if (!listed(valued, name)) {
      return fail("unknown option " + name);
    } else if (i + 1 == arguments.size()) {
      return fail(name + " needs a value");
    } else {
      // The ++i consumes the value. A repeated option keeps its last value, and the value is taken
      // even if it starts with "--".
      options.values[name] = arguments[++i];
    }
  }
  // Only valued options can be required; switches are never checked here.
  for (std::string_view name : required) {
    if (!options.values.contains(name)) return fail("missing " + std::string(name));
  }
  return options;
}

int usage_error(const std::string& message) {
  std::cerr << "quillory-release: " << message << " (see quillory-release --help)\n";
  return 2;
}

}  // namespace quillory::release
