#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "quillory/secret.hpp"

namespace quillory::vault {

// An allocator that zeroes every block it hands back, so that the JSON trees holding decrypted
// vault data (private keys, phrases) leave nothing behind when they shrink, grow or die.
template <class T>
struct ZeroingAllocator {
  using value_type = T;
  ZeroingAllocator() noexcept = default;
  template <class U>
  ZeroingAllocator(const ZeroingAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

  T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    secure_zero(p, n * sizeof(T));
    std::allocator<T>{}.deallocate(p, n);
  }
  template <class U>
  bool operator==(const ZeroingAllocator<U>&) const noexcept {
    return true;
  }
};

using SecretText = std::basic_string<char, std::char_traits<char>, ZeroingAllocator<char>>;

// The vault's JSON value: keys keep their insertion order (the record's field order is part of
// its format) and all memory is zeroed on release.
using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, SecretText, bool,
                                  std::int64_t, std::uint64_t, double, ZeroingAllocator>;

inline SecretText to_text(std::string_view s) { return SecretText(s.begin(), s.end()); }
inline std::string to_std(const SecretText& s) { return std::string(s.begin(), s.end()); }

}  // namespace quillory::vault
