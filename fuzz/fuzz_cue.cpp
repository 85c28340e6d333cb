// cue must refuse or decode every input without a fault; what it decodes must jam to bytes
// that cue back to the same noun, and hashing within the word budget must not fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "quillory/chain/inspect.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/noun_hash.hpp"

using namespace quillory::chain;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Arena arena;
  auto noun = cue(arena, {data, size});
  if (!noun) return 0;
  const auto bytes = jam(arena, *noun);
  Arena again;
  auto back = cue(again, bytes);
  if (!back || jam(again, *back) != bytes) std::abort();
  // Hash only modest trees: back-references let a short input stand for a million leaves,
  // which would only slow the search down.
  if (auto words = word_count(arena, *noun); words && *words <= 4096) {
    (void)hash_noun(arena, *noun);
    (void)hash_value_tree(arena, *noun);
  }
  (void)noun_view(arena, *noun);
  return 0;
}
