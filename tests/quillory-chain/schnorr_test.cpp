/*
 * Tests Schnorr signing and verification over the cheetah curve with fixed vectors. Keys and
 * signature scalars are also handled as T8, eight 32-bit limbs with limb 0 least significant. The
 * signature depends on how many limbs the key is given in. Verification must reject any scalar
 * outside its range and any limb wider than 32 bits.
 */
#include "quillory/chain/cheetah/schnorr.hpp"

#include <gtest/gtest.h>

#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/point_codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/noun_hash.hpp"
#include "quillory/chain/u128.hpp"
#include "vectors.hpp"

namespace quillory::chain::cheetah {
namespace {

using test::hex_scalar;

Digest digest(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t e) {
  return Digest{{a, b, c, d, e}};
}

// This key has a nonzero top 32-bit limb, so trimming leaves all eight limbs and both signing
// tests expect the same signature for it.
const char* kNMinus1Hex = "7af2599b3b3f22d0563fbf0f990a37b5327aa72330157722d443623eaed4acce";

struct SignCase {
  const char* sk;
  Digest m;
  const char* c;
  const char* s;
};

TEST(Schnorr, CoreDefinitionWithMinimalLimbs) {
  const SignCase cases[] = {
      {"1", digest(0, 0, 0, 0, 0),
       "4a2511e6552729502867c400116d40bc6c59b7e77eac956f7e521ad983220c32",
       "4395849073d2f7e838f74abd41661f7ab09ef5f6356ffe27b3266e24f8b96ce6"},
      {"8", digest(1, 2, 3, 4, 5),
       "030fa095225112a75f24c26afd1d32c6bd655eab4272d5a9b83f973c45b41193",
       "077fc1604219900af3330a21dd388a638f7880ad498ef6e3dd4421aeeb994ee4"},
      {kNMinus1Hex, digest(8, 9, 10, 11, 12),
       "3d177aeef7321eba9896b14417b1ed17ea0280e2c82fc0f719be77399be336f9",
       "31d5dee5feb4ca7df85051d7f56b2a121bf8097c2bc668804d246fea50656402"},
      {"123456789abcdef0fedcba9876543210abcdef12", digest(100, 200, 300, 400, 500),
       "009eb985344b4baebed3b6bd3ef8c0b3e5036c36b34dc9e1c4d49b769b074585",
       "5cbee97145fab06e427a971e0190f7d83ac4dab6af4aad8b687d8eea03a40771"},
  };
  for (const auto& c : cases) {
    // The key is trimmed of high zero limbs, keeping at least one: key 1 is signed as one limb and
    // the 160-bit key as five.
    T8 all = scalar_to_t8(hex_scalar(c.sk));
    std::size_t used = 8;
    while (used > 1 && all[used - 1] == 0) --used;
    auto sig = sign_with_limbs(std::span(all).first(used), c.m);
    ASSERT_TRUE(sig.ok()) << sig.message();
    EXPECT_EQ(sig->challenge, hex_scalar(c.c)) << c.sk;
    EXPECT_EQ(sig->response, hex_scalar(c.s)) << c.sk;
  }
}

TEST(Schnorr, ChainSigningUsesEightLimbs) {
  const SignCase cases[] = {
      {"1", digest(0, 0, 0, 0, 0),
       "4e5822f79156fb2ed9d05550d060aaa622284e090691a0f6370db7328aa417f9",
       "0cdac08a31fe8b740cf2a2acb94120687581aa8c0610c7294656c63dbc3f6fd9"},
      {"8", digest(1, 2, 3, 4, 5),
       "4e234332101c9b902423c24f2c92454d2272b785192d384d752402777c47fddb",
       "782d8c0be0b81445790747df89a375f5be2b41d52a00bca25d68fd85b0806188"},
      {kNMinus1Hex, digest(8, 9, 10, 11, 12),
       "3d177aeef7321eba9896b14417b1ed17ea0280e2c82fc0f719be77399be336f9",
       "31d5dee5feb4ca7df85051d7f56b2a121bf8097c2bc668804d246fea50656402"},
      {"123456789abcdef0fedcba9876543210abcdef12", digest(100, 200, 300, 400, 500),
       "053b0abc8515126c5fca98cf2fbb2f1ba7c8b1dc8c7be273896792837c058ed1",
       "166018a64b61ca5a3e5e9220f0d6ce16f0ce9e98fb12f1dca99d1de7e44fdc67"},
  };
  for (const auto& c : cases) {
    Scalar sk = hex_scalar(c.sk);
    // sign_digest uses the full eight-limb form, so keys 1, 8 and the 160-bit key give different
    // signatures here than with trimmed limbs.
    auto sig = sign_digest(sk, c.m);
    ASSERT_TRUE(sig.ok()) << sig.message();
    EXPECT_EQ(sig->challenge, hex_scalar(c.c)) << c.sk;
    EXPECT_EQ(sig->response, hex_scalar(c.s)) << c.sk;
    // Each new signature must verify under the key's public point, mul_generator of the key.
    EXPECT_TRUE(verify_signature(mul_generator(sk), c.m, *sig));
  }
}

TEST(Schnorr, SigningRefusesInvalidKeys) {
  // Zero and kOrder itself are refused as private keys.
  EXPECT_EQ(sign_digest(Scalar{}, digest(1, 2, 3, 4, 5)).message(), "Invalid private key");
  EXPECT_EQ(sign_digest(kOrder, digest(1, 2, 3, 4, 5)).message(), "Invalid private key");
  // A limb of 2^32 does not fit a 32-bit limb and is refused as well.
  const uint64_t wide[] = {1ULL << 32};
  EXPECT_EQ(sign_with_limbs(wide, digest(1, 2, 3, 4, 5)).message(), "Invalid private key");
}

// Verification vectors made with an earlier nonce rule: verification does not depend on it.
const Signature kSparse = {
    hex_scalar("06ed772faeda592c3d5c570169acb19e5e979ea9975409bfa28d874a88c34fba"),
    hex_scalar("64483168448a47664e22ba6c4a571eb0dd64dc5ee95b550c66b5227791278589")};
const Signature kDense = {
    hex_scalar("6f3cd43cd8709f4368aed04cd84292ab1c380cb645aaa7d010669d70375cbe88"),
    hex_scalar("5197ab182e307a350b5cf3606d6e99a6f35b0d382c8330dde6e51fb6ef8ebb8c")};

TEST(Schnorr, VerificationAndRejections) {
  Point p8 = mul_generator(Scalar::from_u64(8));
  Digest m = digest(1, 2, 3, 4, 5);
  EXPECT_TRUE(verify_signature(p8, m, kSparse));
  EXPECT_TRUE(verify_signature(negate(generator()), digest(8, 9, 10, 11, 12), kDense));
  // Limb 0 is the lowest 32 bits: the last limb, 116225839, is 0x06ed772f, the top of the
  // challenge's hex.
  EXPECT_EQ(scalar_to_t8(kSparse.challenge), (T8{2294501306, 2727184202, 2538867135, 1586994857,
                                                 1772925342, 1029461761, 2933545260, 116225839}));

  Scalar s_plus_n;
  // s + n is congruent to s modulo n, so its rejection shows that verification checks the range of
  // s, not just its residue.
  s_plus_n = kSparse.response;
  // s + n overflows nothing: s < 2^255 and n < 2^255.
  {
    u128 carry = 0;
    for (int i = 0; i < 4; ++i) {
      carry += static_cast<u128>(s_plus_n.w[i]) + kOrder.w[i];
      s_plus_n.w[i] = static_cast<uint64_t>(carry);
      carry >>= 64;
    }
  }
  Scalar flipped = kSparse.challenge;
  // Flipping the lowest bit makes the smallest possible change to the challenge.
  flipped.w[0] ^= 1;
  struct Case {
    const char* what;
    Point key;
    Digest m;
    Signature sig;
  };
  // Cases cover zero and out-of-range scalars, a point sum that gives the identity, a changed
  // challenge, a changed message limb, and keys 9G and -8G in place of 8G. For R' = O, the key is
  // G and c equals s, so the recomputed point is the identity.
  const Case cases[] = {
      {"c = 0", p8, m, {Scalar{}, kSparse.response}},
      {"s = 0", p8, m, {kSparse.challenge, Scalar{}}},
      {"c = n", p8, m, {kOrder, kSparse.response}},
      {"s + n", p8, m, {kSparse.challenge, s_plus_n}},
      {"R' = O", generator(), m, {Scalar::from_u64(12345), Scalar::from_u64(12345)}},
      {"flipped c", p8, m, {flipped, kSparse.response}},
      {"m4 = 6", p8, digest(1, 2, 3, 4, 6), kSparse},
      {"9G", mul_generator(Scalar::from_u64(9)), m, kSparse},
      {"-8G", negate(p8), m, kSparse},
  };
  for (const auto& c : cases) EXPECT_FALSE(verify_signature(c.key, c.m, c.sig)) << c.what;
}

TEST(Schnorr, T8VerificationRefusesWideLimbs) {
  Point p8 = mul_generator(Scalar::from_u64(8));
  Digest m = digest(1, 2, 3, 4, 5);
  T8 c = scalar_to_t8(kSparse.challenge);
  T8 s = scalar_to_t8(kSparse.response);
  EXPECT_TRUE(verify_t8(p8, m, c, s));
  // The same value with limbs 0 and 1 joined into one 64-bit limb.
  T8 joined = c;
  // Joined limb 0 holds c[0] + c[1]·2^32, so t8_to_scalar still gives the same scalar, yet
  // verify_t8 refuses it because a limb exceeds 32 bits.
  joined[0] = c[0] | (c[1] << 32);
  for (int i = 1; i < 7; ++i) joined[i] = c[i + 1];
  joined[7] = 0;
  EXPECT_EQ(t8_to_scalar(joined), kSparse.challenge);
  EXPECT_FALSE(verify_t8(p8, m, joined, s));
}

}  // namespace
}  // namespace quillory::chain::cheetah
