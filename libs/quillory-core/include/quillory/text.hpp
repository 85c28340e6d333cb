#pragma once

#include <string_view>

// Plain ASCII text helpers shared by every reader of typed or pasted input.
namespace quillory {

// The C locale's white space: space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// `text` without the white space at either end.
constexpr std::string_view trim_space(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace quillory
