/*
 * Reads command-line input from a path or from standard input ("-"). For jams it accepts either
 * raw bytes or base64 text: read_jam_file reads through read_file, decodes only when
 * looks_like_base64_text holds, and keeps the raw bytes when decoding fails.
 */
#include "chain_input.hpp"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>

#include "quillory/chain/base64.hpp"

namespace quillory::cli {
namespace {

bool is_space(uint8_t c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

bool is_base64_char(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

}  // namespace

Result<std::vector<uint8_t>> read_file(const std::string& path) {
  if (path == "-") {
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(std::cin),
                                std::istreambuf_iterator<char>());
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool looks_like_base64_text(const std::vector<uint8_t>& bytes) {
  // Leading white space is skipped; empty or all-space input is treated as raw bytes.
  auto begin = std::find_if_not(bytes.begin(), bytes.end(), is_space);
  if (begin == bytes.end()) return false;
  return std::all_of(begin, bytes.end(),
                     [](uint8_t c) { return is_space(c) || is_base64_char(c); });
}

Result<std::vector<uint8_t>> read_jam_file(const std::string& path) {
  auto bytes = read_file(path);
  // Read failures and non-base64 bytes are returned as read.
  if (!bytes || !looks_like_base64_text(*bytes)) return bytes;
  std::string text(bytes->begin(), bytes->end());
  // Inner white space is removed as well, so line-wrapped base64 decodes.
  text.erase(std::remove_if(text.begin(), text.end(),
                            [](char c) { return is_space(static_cast<uint8_t>(c)); }),
             text.end());
  auto decoded = chain::base64_decode(text);
  if (!decoded) return bytes;  // not base64 after all: take the bytes as they are
  return decoded;
}

}  // namespace quillory::cli
