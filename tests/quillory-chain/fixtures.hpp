#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quillory::chain::testing {

inline std::vector<uint8_t> read_fixture(const std::string& relative) {
  std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/chain/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The canonical jam of a chain file: its bytes without the trailing zero padding.
inline std::vector<uint8_t> without_padding(std::vector<uint8_t> bytes) {
  while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
  return bytes;
}

}  // namespace quillory::chain::testing
