#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/result.hpp"

namespace quillory::release {

// "--name value" options and "--name" switches of one subcommand.
struct Options {
  std::map<std::string, std::string, std::less<>> values;
  std::set<std::string, std::less<>> switches;

  std::string value(std::string_view name, const std::string& fallback = {}) const;
  bool has(std::string_view name) const { return switches.contains(name); }
};

// Refuses unknown names, a missing value, and any of `required` left out.
Result<Options> parse_options(const std::vector<std::string>& arguments,
                              const std::vector<std::string_view>& valued,
                              const std::vector<std::string_view>& switches,
                              const std::vector<std::string_view>& required);

// Prints the tool's complaint to standard error and answers the usage-error exit status.
int usage_error(const std::string& message);

}  // namespace quillory::release
