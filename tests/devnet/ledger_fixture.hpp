#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "quillory/chain/digest.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/devnet/ledger.hpp"
#include "quillory/devnet/testkit.hpp"

namespace quillory::devnet::testing {

// A fresh ledger in its own temporary folder, removed afterwards.
class LedgerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "devnet-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    settings_.data_dir = pattern;
  }
  void TearDown() override {
    ledger_.reset();
    std::filesystem::remove_all(settings_.data_dir);
  }

  void open() {
    ledger_.reset();
    auto opened = Ledger::open(settings_);
    ASSERT_TRUE(opened.ok()) << opened.message();
    ledger_ = std::move(*opened);
  }

  // The jam of the one unspent note under the address's single-key lock.
  NoteRow only_note(const std::string& address) {
    auto notes = ledger_->notes_of(address);
    EXPECT_EQ(notes.size(), 1u) << address;
    return notes.empty() ? NoteRow{} : notes.front();
  }

  // The jam of the unspent note with that first name (for notes under other locks).
  NoteRow note_under(const chain::Lock& lock) {
    const auto first = chain::to_b58(chain::first_name(chain::lock_root(lock)));
    auto q = ledger_->database().prepare("SELECT note, assets FROM notes WHERE first=?1");
    q.bind(1, first);
    NoteRow row;
    if (q.step()) {
      row.note_jam = q.blob(0);
      row.assets = q.u64(1);
      q.reset();
    }
    return row;
  }

  LedgerSettings settings_;
  std::unique_ptr<Ledger> ledger_;
};

}  // namespace quillory::devnet::testing
