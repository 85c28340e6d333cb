/*
 * Tests signing a message to prove control of an address. sign_keyproof takes a base58 key text,
 * the address it must belong to and the message bytes, and returns challenge, signature and public
 * key texts that keys::verify_message accepts. sign_keyproof_v1 looks the key up by wallet
 * nickname in an unlocked vault and returns the same proof, whose JSON form is checked exactly.
 */
#include "quillory/vault/keyproof.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillory/base58.hpp"
#include "quillory/keys/message_signing.hpp"
#include "quillory/vault/text.hpp"
#include "vault_test_support.hpp"

namespace quillory::vault {
namespace {

using testing::build_fast;
using testing::expect_failure;

// A published key, its address and point text, and the chain wallet's signature of "hello".
const std::string kKeyHex = "41560f3726fdeb70346ed866e6376f34c1480e53268217859b49b9750c003d6b";
const std::string kPhrase =
    "route run sing warrior light swamp clog flower agent ugly wasp fresh tube snow motion salt "
    "salon village raccoon chair demise neutral school confirm";
const std::string kAddress = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";
const std::string kOtherAddress = "9yPePjfWAdUnzaQKyxcRXKRa5PpUzKKEwtpECBZsUYt9Jd7egSDEWoV";
const std::string kPointText =
    "319Um6cwqbJEVdB31gpcPjrS2LMYkw9V75BMiMNLtzKNKN3SGxR3AFwbNJDKJhvUuxBTmCheUuXxwfyJKQmGEguWkoheGj"
    "3D72cNXA9aCvCHvUyAS5XstdRpcV63wcFJyGbX";
const std::string kHelloChal =
    "00000000e328b05000000000eadacf77000000000116dd4400000000c241d6d9000000001f1f322000000000dbb920"
    "7e00000000da30ed1800000000416e9c7a";
const std::string kHelloSig =
    "000000006f38ded9000000007a0b595a00000000ddec301800000000c8ce23dc000000000c0838040000000042061"
    "07600000000170e2af2000000004ecfacfe";

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Parses each pair of hex digits as one byte, in order.
std::vector<std::uint8_t> from_hex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Key text is the base58 encoding of the raw key bytes, the form sign_keyproof reads.
SecretText key_text(const std::vector<std::uint8_t>& bytes) {
  return to_text(quillory::base58_encode(bytes));
}

TEST(Keyproof, SignsLikeTheChainWalletAndTheSignatureVerifies) {
  // The proof for "hello" must equal the fixed texts, and changing one letter of the message must
  // fail verification.
  auto signed_ = sign_keyproof(key_text(from_hex(kKeyHex)), kAddress, bytes_of("hello"));
  ASSERT_TRUE(signed_.ok()) << signed_.message();
  EXPECT_EQ(signed_->chal, kHelloChal);
  EXPECT_EQ(signed_->sig, kHelloSig);
  EXPECT_EQ(signed_->public_key, kPointText);
  EXPECT_TRUE(*keys::verify_message(kPointText, kHelloChal, kHelloSig, bytes_of("hello")));
  EXPECT_FALSE(*keys::verify_message(kPointText, kHelloChal, kHelloSig, bytes_of("hellO")));
}

TEST(Keyproof, RefusesKeysThatCannotSignForTheAddress) {
  struct Case {
    const char* what;
    SecretText key;
    std::string address;
    std::string message;
  };
  // A key must be 32 valid base58-encoded bytes that are not all zero, or it is an invalid signing
  // key; a well-formed key for another address gives the mismatch message instead.
  const std::vector<Case> cases = {
      {"31 bytes", key_text(std::vector<std::uint8_t>(31, 7)), kAddress, "Invalid signing key"},
      {"33 bytes", key_text(std::vector<std::uint8_t>(33, 7)), kAddress, "Invalid signing key"},
      {"a zero key", key_text(std::vector<std::uint8_t>(32, 0)), kAddress, "Invalid signing key"},
      {"not base58", to_text("0OIl"), kAddress, "Invalid signing key"},
      {"another address", key_text(from_hex(kKeyHex)), kOtherAddress, "Signing address mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_failure(sign_keyproof(c.key, c.address, bytes_of("m")), c.message);
  }
}

TEST(Keyproof, SignsByNicknameWithTheUnlockedVaultsKey) {
  auto built = build_fast();
  // Importing returns an updated vault record; signing uses that record together with the same
  // vault key.
  auto imported = import_wallet(built.vault, built.vault_key, "Main", testing::password(kPhrase));
  ASSERT_TRUE(imported.ok()) << imported.message();
  const VaultExtern& vault = imported->vault;

  auto signed_ = sign_keyproof_v1(vault, built.vault_key, "Main", kAddress, bytes_of("hello"));
  ASSERT_TRUE(signed_.ok()) << signed_.message();
  // The JSON nests chal and sig under signature and puts public_key after it, with no whitespace.
  EXPECT_EQ(to_std(dump_json(to_json(*signed_))),
            R"({"signature":{"chal":")" + kHelloChal + R"(","sig":")" + kHelloSig +
                R"("},"public_key":")" + kPointText + R"("})");

  expect_failure(sign_keyproof_v1(vault, built.vault_key, "Nobody", kAddress, bytes_of("m")),
                 "wallet not found");
  expect_failure(sign_keyproof_v1(vault, built.vault_key, "Main", kOtherAddress, bytes_of("m")),
                 "Signing address mismatch");
  // After locking, the same vault key names no slot, so the call fails with the slot message.
  ASSERT_TRUE(lock_vault(vault, built.vault_key).ok());
  expect_failure(sign_keyproof_v1(vault, built.vault_key, "Main", kAddress, bytes_of("m")),
                 "vmk slot not found");
}

}  // namespace
}  // namespace quillory::vault
