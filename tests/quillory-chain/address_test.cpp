#include "quillory/chain/cheetah/address.hpp"

#include <gtest/gtest.h>

#include "quillory/base58.hpp"
#include "quillory/chain/cheetah/point_codec.hpp"
#include "quillory/chain/cheetah/schnorr.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/noun_hash.hpp"
#include "vectors.hpp"

namespace quillory::chain::cheetah {
namespace {

std::vector<std::string> decimal(const F6& f) {
  std::vector<std::string> out;
  for (uint64_t c : f.c) out.push_back(std::to_string(c));
  return out;
}

TEST(PointCodec, PublishedKeyBothWays) {
  Point v1 = test::v1_public_key();
  EXPECT_EQ(point_text(v1), test::kV1PointText);
  auto bytes = point_bytes(v1);
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(bytes[1], 0x51);  // y5 = 0x512b3789e839e497... comes first
  EXPECT_EQ(point_from_bytes(bytes).value(), v1);
  EXPECT_EQ(point_from_text(test::kV1PointText).value(), v1);
  EXPECT_EQ(public_key_from_private(test::hex_scalar(test::kV1PrivateKey)).value(), v1);
}

TEST(PointCodec, StrictDecodingRefuses) {
  auto good = point_bytes(test::v1_public_key());
  auto marker = good;
  marker[0] = 0x02;
  auto off_subgroup = point_bytes(
      test::affine({11683924278872808284ULL, 8061103811830815169ULL, 14493512541595696043ULL,
                    11055959958498363807ULL, 3925556972288368167ULL, 15907985003546530553ULL},
                   {2894424177639364660ULL, 9027351586854613373ULL, 9837957276391778965ULL,
                    1052034868442030306ULL, 16408829633185606198ULL, 10873354559466638307ULL}));
  auto off_curve = good;
  off_curve[96] ^= 1;
  auto unbased = good;
  for (int i = 49; i < 57; ++i) unbased[i] = 0xff;
  const std::vector<std::vector<uint8_t>> cases = {
      {marker.begin(), marker.end()},
      {good.begin(), good.end() - 1},
      {off_subgroup.begin(), off_subgroup.end()},
      {off_curve.begin(), off_curve.end()},
      {unbased.begin(), unbased.end()},
  };
  for (const auto& bytes : cases) {
    EXPECT_EQ(point_from_bytes(bytes).message(), "Invalid public key");
  }
  EXPECT_FALSE(point_from_text("0OIl").ok());
}

TEST(Address, MatchesPublishedAddresses) {
  EXPECT_EQ(address_text(test::v1_public_key()), test::kV1Address);
  EXPECT_EQ(address_text(point_from_text(test::kV0PointText).value()), test::kV0Address);
  EXPECT_EQ(address_text(generator()), "Cogjy7wgp5okmoB9TXjZc51Mki81ynfsNLqEKJkdjFT2JZsn16HnMwC");
}

TEST(Address, FastTranscriptEqualsTheNounHash) {
  for (const Point& p : {generator(), test::v1_public_key(), dbl(generator())}) {
    Arena arena;
    EXPECT_EQ(public_key_hash(p), hash_noun(arena, point_noun(arena, p)).value());
  }
}

TEST(Address, FromDecimalLimbs) {
  Point v1 = test::v1_public_key();
  auto x = decimal(v1.x);
  auto y = decimal(v1.y);
  EXPECT_EQ(cheetah_pkh_b58(x, y).value(), test::kV1Address);
  EXPECT_EQ(cheetah_point_b58(x, y).value(), test::kV1PointText);
  auto short_x = x;
  short_x.pop_back();
  EXPECT_EQ(cheetah_pkh_b58(short_x, y).message(), "expected 6 limbs for x and y");
  auto bad_x = x;
  bad_x[2] = "12a";
  EXPECT_EQ(cheetah_pkh_b58(bad_x, y).message(), "invalid u64 limb in x");
  auto bad_y = y;
  bad_y[0] = "18446744073709551616";  // 2^64
  EXPECT_EQ(cheetah_pkh_b58(x, bad_y).message(), "invalid u64 limb in y");
  bad_y[0] = "18446744069414584321";  // p
  EXPECT_EQ(cheetah_pkh_b58(x, bad_y).message(), "noun contains an unbased atom");
  auto moved = x;
  moved[0] = "5";
  EXPECT_EQ(cheetah_point_b58(moved, y).message(), "Invalid public key");
}

TEST(Address, IsValidPkh) {
  EXPECT_TRUE(is_valid_pkh(test::kV1Address));
  EXPECT_TRUE(is_valid_pkh(test::kV0Address));
  // p^5 itself, as base58 of its big-endian bytes.
  const std::vector<uint8_t> p5 = {0xff, 0xff, 0xff, 0xfb, 0x00, 0x00, 0x00, 0x0e, 0xff, 0xff,
                                   0xff, 0xe2, 0x00, 0x00, 0x00, 0x2c, 0xff, 0xff, 0xff, 0xcd,
                                   0x00, 0x00, 0x00, 0x2c, 0xff, 0xff, 0xff, 0xe2, 0x00, 0x00,
                                   0x00, 0x0e, 0xff, 0xff, 0xff, 0xfb, 0x00, 0x00, 0x00, 0x01};
  const std::string cases[] = {
      "1" + std::string(test::kV1Address),
      quillory::base58_encode(p5),
      std::string(test::kV1Address).replace(3, 1, "0"),
      std::string(test::kV1Address).replace(3, 1, "O"),
      std::string(test::kV1Address).replace(3, 1, "I"),
      std::string(test::kV1Address).replace(3, 1, "l"),
      "",
  };
  for (const auto& text : cases) EXPECT_FALSE(is_valid_pkh(text)) << text;
}

}  // namespace
}  // namespace quillory::chain::cheetah
