/*
 * Checks handoff_query, which returns the query of the first launch argument in the program's
 * scheme, with its leading '?' and without any fragment. The scheme is matched without regard to
 * case, with or without slashes. Flags, other schemes, a link with a missing or empty query, and a
 * query with a raw character or a broken percent escape all give an empty string.
 */
#include "handoff_link.hpp"

#include <gtest/gtest.h>

namespace quillory::host {
namespace {

TEST(HandoffQuery, TakesTheQueryOfTheFirstQuilloryLink) {
  struct Case {
    std::vector<std::string_view> arguments;
    const char* query;
  };
  const std::vector<Case> cases = {
      {{"quillory://send?handoff=1&action=send&to=abc&amount=1.5"},
       "?handoff=1&action=send&to=abc&amount=1.5"},
      {{"--automation", "QUILLORY:?handoff=1&action=jam&b64=AAE%2B%2F"},
       "?handoff=1&action=jam&b64=AAE%2B%2F"},
      {{"quillory://send?handoff=1#fragment"}, "?handoff=1"},
      {{}, ""},
      {{"--automation"}, ""},
      {{"https://quillory.io/?handoff=1"}, ""},
      {{"quillory://send"}, ""},
      {{"quillory://send?"}, ""},
      // Characters a query may not carry raw: refused as a whole, never passed on.
      {{"quillory://send?handoff=1&to=<script>"}, ""},
      {{"quillory://send?handoff=1&to=a b"}, ""},
      {{"quillory://send?handoff=1&to=%zz"}, ""},
      {{"quillory://send?handoff=1&to=%4"}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(handoff_query(c.arguments), c.query)
        << (c.arguments.empty() ? "" : c.arguments.back());
  }
}

}  // namespace
}  // namespace quillory::host
