/*
 * Checks the cheetah curve code against fixed vectors: arithmetic in the six-limb field F6, point
 * addition and doubling with their infinity and negation cases, scalar multiplication by unreduced
 * and reduced scalars, arithmetic modulo the group order, and rebuilding a scalar from eight
 * limbs. Points are built by test::affine from six-limb x and y, and scalars come from hex strings
 * or from_u64. mul and mul_generator are checked against each other on the same scalars, and
 * against points reached by dbl and add.
 */
#include "quillory/chain/cheetah/curve.hpp"

#include <gtest/gtest.h>

#include "vectors.hpp"

namespace quillory::chain::cheetah {
namespace {

using test::affine;
using test::hex_scalar;
using test::hex_words;

// An F6 element used as the operand of the inverse, division and squaring vectors.
const F6 kT = {{13724052584687643294ULL, 6944593306454870014ULL, 10082672435494154603ULL,
                6450272673873704561ULL, 2898784811200916299ULL, 15463938240345685194ULL}};

TEST(Field6, ReferenceVectors) {
  EXPECT_EQ(square(F6{{1, 2, 3, 4, 5, 6}}), (F6{{491, 536, 521, 440, 287, 56}}));
  EXPECT_EQ(inverse(F6{{1, 1, 1, 1, 1, 1}}),
            (F6{{3074457344902430720ULL, 15372286724512153601ULL, 0, 0, 0, 0}}));
  EXPECT_EQ(inverse(kT),
            (F6{{129083178215983407ULL, 16804250925345184998ULL, 6447171951354165736ULL,
                 16181730381532049633ULL, 9179768094922373417ULL, 8139613426717722210ULL}}));
  EXPECT_EQ(kT / (F6{{0xdeadbeef, 0xdead0001, 0, 0, 0, 0}}),
            (F6{{7542375812088865094ULL, 15664235984267184732ULL, 2705725317242016633ULL,
                 4831474931498658260ULL, 4259601222882849719ULL, 5901377836576087143ULL}}));
  EXPECT_EQ(kT * inverse(kT), F6::one());
  // Squaring must agree with multiplying on elements including a negation and the base element
  // gl::kP - 1.
  for (const F6& a : {kT, generator().x, generator().y, -kT, F6::belt(gl::kP - 1)}) {
    EXPECT_EQ(square(a), a * a);
  }
  // Inverting zero returns zero rather than failing, so callers that divide must check for zero
  // themselves.
  EXPECT_EQ(inverse(F6::zero()), F6::zero());
}

// k3G and k8G are 3G and 8G; 3G is checked here as dbl(g) plus g, and both again in the multiples
// table.
const Point k3G = affine({12461929372724418873ULL, 16567359094004701986ULL, 18139376982535661051ULL,
                          3904128592858427998ULL, 1409597492055585669ULL, 10004445677131924957ULL},
                         {11902197035441682466ULL, 5072010750673887563ULL, 16590571040514665822ULL,
                          11686652568553538253ULL, 9569866106958470758ULL, 6839548852764696901ULL});
const Point k8G = affine({5226170347725594598ULL, 10326968723909427995ULL, 9909287574944299757ULL,
                          3389312162809687369ULL, 6741939401364684801ULL, 1215336833048603318ULL},
                         {4761860904395420101ULL, 8266056389007434480ULL, 9911285737560359492ULL,
                          14968168698225451681ULL, 5907552010793110532ULL, 781863599964220501ULL});

// Addition must handle infinity on either side, a point plus its negation and equal operands, and
// doubling a finite point with y zero gives infinity.
TEST(Curve, AdditionAndDoublingFollowTheChainsCases) {
  const Point& g = generator();
  EXPECT_TRUE(on_curve(g));
  EXPECT_EQ(add(dbl(g), g), k3G);
  EXPECT_EQ(add(g, negate(g)), Point::infinity());
  EXPECT_EQ(add(Point::infinity(), g), g);
  EXPECT_EQ(add(g, Point::infinity()), g);
  EXPECT_EQ(add(g, g), dbl(g));
  EXPECT_EQ(dbl(Point{g.x, F6::zero(), false}), Point::infinity());
  Point p = affine({11683924278872808284ULL, 8061103811830815169ULL, 14493512541595696043ULL,
                    11055959958498363807ULL, 3925556972288368167ULL, 15907985003546530553ULL},
                   {2894424177639364660ULL, 9027351586854613373ULL, 9837957276391778965ULL,
                    1052034868442030306ULL, 16408829633185606198ULL, 10873354559466638307ULL});
  Point q = affine({9635896566215620076ULL, 12801704392460004188ULL, 10838950025125016884ULL,
                    17494609215229129756ULL, 7968565136542051089ULL, 5360278855055742101ULL},
                   {1302275687524016701ULL, 12643395816844165447ULL, 14196106810807516581ULL,
                    8571358230321800366ULL, 7446231698385935894ULL, 1039110023240677959ULL});
  Point s = affine({9115641568275945389ULL, 4024286796971934001ULL, 16064936657124659403ULL,
                    13018621011621771735ULL, 17563125634030972192ULL, 14929199545290979542ULL},
                   {8508400490716556118ULL, 17259884727563016459ULL, 7876804678406888949ULL,
                    7583182178428882157ULL, 1030795590828891475ULL, 15871622855982914597ULL});
  // p and q are ordinary points whose sum is a fixed vector.
  EXPECT_EQ(add(p, q), s);
  // On the curve, yet outside G's subgroup.
  EXPECT_TRUE(on_curve(p));
  // p lies on the curve but not in the generator's subgroup, so add and on_curve work for any
  // curve point.
  EXPECT_FALSE(in_subgroup(p));
}

// mul takes the scalar as given, without reducing it modulo the order; for a point outside the
// subgroup, reducing would change the result.
TEST(Curve, ScalarMultiplicationDoesNotReduce) {
  Point p = affine({9371747412367907976ULL, 5626173518069754027ULL, 5274030757820931755ULL,
                    1820755681826623189ULL, 3689031961499579ULL, 1121478321982419965ULL},
                   {1097420694137525813ULL, 10208259158829945804ULL, 7477606461096424337ULL,
                    4787567195850691377ULL, 6914246585545012761ULL, 17116083165512903680ULL});
  Point s = affine({9571549026199654547ULL, 17010518824855413823ULL, 731105637072200076ULL,
                    6640812189307732091ULL, 18343135588779010757ULL, 1143645409580529321ULL},
                   {12095293634165454253ULL, 3299394333443045622ULL, 18381517731978891715ULL,
                    585201799973000651ULL, 18212489561428973164ULL, 14608500549456249563ULL});
  // 96 hex digits, wider than the four-word Scalar.
  auto k = hex_words(
      "90fd5344ef99ed2c20e13034c96ae1397de0c8448baf2dd234c0cf71aaebb1057cc6495e0210f522410207bc33"
      "d89421");
  EXPECT_EQ(mul(k, p), s);

  Point fixed = affine({7291740836558376220ULL, 8609201926841590825ULL, 13382756796740523168ULL,
                        4923765612067895147ULL, 11159042335339044385ULL, 7373773915343334363ULL},
                       {1476620363264370043ULL, 2775703264995735827ULL, 7317919189849233549ULL,
                        17566327750143737285ULL, 1323863062639690926ULL, 14071292046383543723ULL});
  auto k_big = hex_words(
      "9bf1328b58ac3afb7481c88633c0c2030e88a4faf0123d9c61f773d547041db9f89d8c3140bdd5bd5a75f61368"
      "437a80");
  // The wide scalar times the generator gives a fixed point.
  EXPECT_EQ(mul(k_big, generator()), fixed);
  // G is in its own subgroup, so the table path on k mod n agrees.
  EXPECT_EQ(
      mul_generator(hex_scalar("0a4c7ca891b72191b2893a4f00c56af43ec45d7f2baae1ebd9b5e818d5a780d5")),
      fixed);
}

TEST(Curve, GeneratorMultiples) {
  const Point& g = generator();
  // n - 1 times G is -G, which shares G's x and has the listed y.
  Scalar n_minus_1 = kOrder;
  n_minus_1.w[0] -= 1;
  const Point minus_g =
      affine(g.x.c, {3062714866612034253ULL, 15671931273416742386ULL, 4071440668668521568ULL,
                     7738250649524482367ULL, 5259065445844042557ULL, 8456011930642078370ULL});
  struct Case {
    Scalar k;
    Point expected;
  };
  const Case cases[] = {
      {Scalar::from_u64(1), g},
      {Scalar::from_u64(3), k3G},
      {Scalar::from_u64(8), k8G},
      {Scalar::from_u64(16), dbl(k8G)},
      {n_minus_1, minus_g},
      {Scalar::from_u64(0), Point::infinity()},
      {Scalar{{0, 0, 0, 1ULL << 62}}, mul(Scalar{{0, 0, 0, 1ULL << 62}}, g)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mul_generator(c.k), c.expected) << c.k.w[0];
    EXPECT_EQ(mul(c.k, g), c.expected) << c.k.w[0];
  }
  // n times G is infinity, which is what makes G's multiples repeat with period n.
  EXPECT_EQ(mul(kOrder, g), Point::infinity());
  EXPECT_TRUE(in_subgroup(g));
  EXPECT_TRUE(in_subgroup(k8G));
}

TEST(Scalar, ModularArithmetic) {
  Scalar n_minus_1 = kOrder;
  n_minus_1.w[0] -= 1;
  // (n - 1) + 2 wraps to 1, and (n - 1) squared is (-1)^2 = 1.
  EXPECT_EQ(add_mod_order(n_minus_1, Scalar::from_u64(2)), Scalar::from_u64(1));
  EXPECT_EQ(mul_mod_order(n_minus_1, n_minus_1), Scalar::from_u64(1));
  // The all-ones 256-bit value reduces to the listed scalar.
  EXPECT_EQ(reduce_mod_order(Scalar{{~0ULL, ~0ULL, ~0ULL, ~0ULL}}),
            hex_scalar("0a1b4cc98981ba5f538081e0cdeb90959b0ab1b99fd511ba57793b82a256a661"));
  EXPECT_TRUE(below_order(n_minus_1));
  EXPECT_FALSE(below_order(kOrder));
}

// The cases pin how eight limbs become a scalar, including different limb layouts that give the
// same value; a layout with the first five limbs all ones yields nullopt.
TEST(Scalar, LimbRebuildFollowsTheChain) {
  struct Case {
    T8 limbs;
    Scalar value;
  };
  const Case cases[] = {
      {{1, 0, 0, 0, 0, 0, 0, 0}, Scalar::from_u64(1)},
      {{0, 1, 0, 0, 0, 0, 0, 0}, Scalar::from_u64(1)},
      {{5, 7, 0, 0, 0, 0, 0, 0}, Scalar::from_u64(5 + (7ULL << 32))},
      {{5, 0, 7, 0, 0, 0, 0, 0}, Scalar::from_u64(5 + (7ULL << 32))},
      {{1ULL << 33, 1, 0, 0, 0, 0, 0, 0}, Scalar{{1ULL << 33, 1, 0, 0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(t8_to_scalar(c.limbs), c.value);
  // A scalar with a nonzero upper half in its first word survives the rebuild; the same value with
  // that half zero does not.
  EXPECT_TRUE(survives_limb_rebuild(Scalar{{0x1111111122222222ULL, 3, 0, 0}}));
  EXPECT_FALSE(survives_limb_rebuild(Scalar{{0x0000000022222222ULL, 3, 0, 0}}));
  EXPECT_EQ(t8_to_scalar({~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL, 0, 0, 0}), std::nullopt);
}

}  // namespace
}  // namespace quillory::chain::cheetah
