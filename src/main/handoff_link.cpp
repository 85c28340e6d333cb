/*
 * Finds the first argument that starts with "quillory:", in any letter case, and cuts out its
 * query: the text after the first "?" and before any "#". The query is answered with a leading "?"
 * only when every character in it may stand in a URL query.
 */
#include "handoff_link.hpp"

#include <cctype>

namespace quillory::host {
namespace {

constexpr std::string_view kScheme = "quillory:";

bool starts_with_scheme(std::string_view argument) {
  if (argument.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    // Only the argument is lowered, since kScheme is already lower case, so "QUILLORY:" matches
    // too.
    if (std::tolower(static_cast<unsigned char>(argument[i])) != kScheme[i]) return false;
  }
  return true;
}

// Unreserved characters, percent escapes and the sub-delimiters a query may carry as they are.
bool is_query_text(std::string_view query) {
  for (std::size_t i = 0; i < query.size(); ++i) {
    const auto c = static_cast<unsigned char>(query[i]);
    if (std::isalnum(c) != 0 ||
        std::string_view("-._~!$&'()*+,;=:@/?").find(static_cast<char>(c)) !=
            std::string_view::npos) {
      continue;
    }
    // A "%" passes only with two hex digits after it, which the loop then skips; a trailing "%4"
    // rejects the whole query.
    if (c == '%' && i + 2 < query.size() &&
        std::isxdigit(static_cast<unsigned char>(query[i + 1])) != 0 &&
        std::isxdigit(static_cast<unsigned char>(query[i + 2])) != 0) {
      i += 2;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace

std::string_view handoff_link(const std::vector<std::string_view>& arguments) {
  for (std::string_view argument : arguments) {
    if (starts_with_scheme(argument)) return argument;
  }
  return {};
}

std::string handoff_query(const std::vector<std::string_view>& arguments) {
  const std::string_view link = handoff_link(arguments);
  const auto question = link.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = link.substr(question + 1);
  // For "quillory:send?to=a#x" the query is "to=a", answered as "?to=a".
  query = query.substr(0, query.find('#'));
  if (query.empty() || !is_query_text(query)) return {};
  return "?" + std::string(query);
}

}  // namespace quillory::host
