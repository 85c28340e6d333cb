/*
 * Test helper that builds nouns in an arena from short bracketed text, so tests can write expected
 * trees inline.
 */
#pragma once

#include <vector>

#include "quillory/chain/noun.hpp"

namespace quillory::chain::testing {

// Reads "[1 [2 3] 4]" style nouns with decimal atoms.
inline Noun parse_at(Arena& a, const char*& s) {
  while (*s == ' ') ++s;
  if (*s == '[') {
    ++s;
    std::vector<Noun> items;
    while (true) {
      while (*s == ' ') ++s;
      if (*s == ']') {
        ++s;
        break;
      }
      items.push_back(parse_at(a, s));
    }
    // Items right-fold into cells, so [1 2 3] becomes [1 [2 3]], and a one-item bracket yields
    // that item with no cell.
    Noun result = items.back();
    for (std::size_t i = items.size() - 1; i-- > 0;) result = a.cell(items[i], result);
    return result;
  }
  uint64_t v = 0;
  while (*s >= '0' && *s <= '9') v = v * 10 + static_cast<uint64_t>(*s++ - '0');
  return a.atom(v);
}

inline Noun parse(Arena& a, const char* text) { return parse_at(a, text); }

}  // namespace quillory::chain::testing
