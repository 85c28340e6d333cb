/*
 * Shared helpers for the vault tests. password wraps plain text as a SecretString. build_fast
 * builds a vault with the cheap kFastKdf costs. The two expect_failure overloads check that a
 * Result or a Status failed with exactly the given message.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "quillory/vault/vault.hpp"

namespace quillory::vault::testing {

// Cheap Argon2 costs for tests that are not about the parameters themselves.
inline constexpr KdfParams kFastKdf{64, 1, 1};

inline SecretString password(const std::string& text) { return SecretString(text); }

inline VaultPayload build_fast(const std::string& pass = "correct horse") {
  auto built = build_vault(password(pass), kFastKdf);
  EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.message());
  return std::move(built).value();
}

template <class T>
void expect_failure(const Result<T>& result, const std::string& message) {
  // If this fails, it returns from the helper only, so the calling test still runs on.
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.message(), message);
}

inline void expect_failure(const Status& status, const std::string& message) {
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(), message);
}

}  // namespace quillory::vault::testing
