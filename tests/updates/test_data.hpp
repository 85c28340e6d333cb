/*
 * Loads fixture files from the directory named by QUILLORY_TEST_DATA_DIR as text, bytes or base64,
 * which is the form the updater tests use to pass keys and signatures.
 */
#pragma once

#include <sodium.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quillory::updates::testing {

inline std::string read_text(const std::string& name) {
  // A missing file leaves the stream failed, so the result is an empty string, not an error.
  std::ifstream in(std::string(QUILLORY_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> read_bytes(const std::string& name) {
  const std::string text = read_text(name);
  return {text.begin(), text.end()};
}

inline std::string base64(const std::string& text) {
  std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()),
                    text.size(), sodium_base64_VARIANT_ORIGINAL);
  // sodium_base64_ENCODED_LEN counts the NUL that sodium_bin2base64 writes, so the last character
  // is dropped; 3 input bytes give a buffer of 5 that is resized to 4.
  out.resize(out.size() - 1);
  return out;
}

// The minisign files of the test release key, as the updater receives them.
inline std::string key_b64(const std::string& name = "release.pub") {
  return base64(read_text(name));
}
inline std::string signature_b64(const std::string& name) { return base64(read_text(name)); }

}  // namespace quillory::updates::testing
