/*
 * Tests the Goldilocks field, the Tip5 permutation and hashes, noun hashing, digest text in base58
 * and Merkle path checks against fixed vectors. Field elements are below p = 2^64 - 2^32 + 1, and
 * a digest is five such limbs. Nouns are hashed only when every atom is below p and the tree fits
 * a traversal budget. Digest text reads the five limbs as one number in base p, lowest limb first,
 * written in base58 with no leading zero digit.
 */
#include "quillory/chain/tip5.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillory/chain/digest.hpp"
#include "quillory/chain/goldilocks.hpp"
#include "quillory/chain/noun_hash.hpp"

namespace quillory::chain {
namespace {

Digest D(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t e) { return {{a, b, c, d, e}}; }
// p - 1, the largest field element.
constexpr uint64_t kPm1 = 18446744069414584320ULL;

TEST(Goldilocks, MontgomeryConversionsMatchTheChain) {
  // montify multiplies by 2^64 modulo p, and 2^64 is 2^32 - 1 mod p: montify(1) is 4294967295 and
  // montify(122) is 122·4294967295.
  EXPECT_EQ(gl::montify(1), 4294967295ULL);
  EXPECT_EQ(gl::montify(122), 523986009990ULL);
  EXPECT_EQ(gl::montify(127128129130ULL), 11055578874863858041ULL);
  EXPECT_EQ(gl::montify(127128129130131ULL), 5979177847162748366ULL);
  // (2^32 - 1)·2^64 ≡ (2^32 - 1)² ≡ -2^32, which is p - 2^32, the argument here, so
  // from_montgomery gives 2^32 - 1 back.
  EXPECT_EQ(gl::from_montgomery(18446744065119617025ULL), 4294967295ULL);
  EXPECT_EQ(gl::from_montgomery(0), 0u);
  // montify of the first standard round constant is the first Montgomery one.
  EXPECT_EQ(gl::montify(1332676891236936200ULL), 6813007285744613222ULL);
}

TEST(Goldilocks, ReductionAtTheEdges) {
  // Results wrap at p: (p-1)+1 = 0, (p-1)+(p-1) = p-2, 0-1 = p-1, and (p-1)² = 1 as (-1)².
  EXPECT_EQ(gl::add(kPm1, 1), 0u);
  EXPECT_EQ(gl::add(kPm1, kPm1), kPm1 - 1);
  EXPECT_EQ(gl::sub(0, 1), kPm1);
  EXPECT_EQ(gl::mul(kPm1, kPm1), 1u);
  // reduce128 of the largest 128-bit value must match the exact remainder computed in 128 bits.
  EXPECT_EQ(gl::reduce128(~u128{0}), static_cast<uint64_t>(~u128{0} % gl::kP));
  // p - 1 is its own inverse, so the loop also checks inv at the top of the range.
  for (uint64_t a : std::vector<uint64_t>{2, 7, 12345678901234567ULL, kPm1})
    EXPECT_EQ(gl::mul(a, gl::inv(a)), 1u);
}

TEST(Tip5, PermutationOfKnownStates) {
  Tip5State zero{};
  // The all-zero state needs no montify, since 0 maps to 0.
  tip5_permute(zero);
  EXPECT_EQ(zero,
            (Tip5State{17324604900585909983ULL, 3920346291276200650ULL, 14291393908922830197ULL,
                       8091744655277936893ULL, 12970812709658306896ULL, 10118522693556575834ULL,
                       7227151872989822594ULL, 1071132837964818999ULL, 228472562367071834ULL,
                       18366608707523360310ULL, 11786497396049402957ULL, 11071452717089019025ULL,
                       16192546354706628500ULL, 4464680096629294277ULL, 18027980985287795659ULL,
                       8310086468177043051ULL}));
  Tip5State x;
  // Inputs go through montify first, and the expected words are compared as the permutation leaves
  // them.
  for (uint64_t i = 0; i < 16; ++i) x[i] = gl::montify((i + 1) * 65537);
  tip5_permute(x);
  EXPECT_EQ(x, (Tip5State{10422266172804086243ULL, 16389056246361372521ULL, 5093170452284192927ULL,
                          7101876046278114198ULL, 3548026153603763732ULL, 3396481330089891464ULL,
                          10669609966603911009ULL, 4990530576741480243ULL, 14871535044449490374ULL,
                          5198282489223353221ULL, 1350091725420697773ULL, 4732279514650590950ULL,
                          7288916801314131492ULL, 4554431083152971812ULL, 1721891141542486653ULL,
                          10090322321363401492ULL}));
}

struct VarlenCase {
  std::vector<uint64_t> input;
  Digest digest;
};

TEST(Tip5, HashVarlenVectors) {
  // Lengths 0, 1, 2, 9, 10, 11 and 20 cover the empty input and both sides of multiples of ten,
  // the input width of hash_10.
  const VarlenCase cases[] = {
      {{},
       D(11048995573592393898ULL, 6655187932135147625ULL, 8573492257662932655ULL,
         4379820112787053727ULL, 3881663824627898703ULL)},
      {{2},
       D(8342164316692288712ULL, 12061287490523852513ULL, 4038969618836824144ULL,
         5830796451787599265ULL, 468390350313364562ULL)},
      {{5, 26},
       D(4045697570544439560ULL, 13674194094340317530ULL, 13743008867885290460ULL,
         6020910684025273897ULL, 3362765570390427021ULL)},
      {{1, 2448, 1, 0, 0, 0, 0, 0, 0, 0},
       D(12811986333282368874ULL, 13601598673786067780ULL, 3807788325936413287ULL,
         5511165615113400862ULL, 11490077061305916457ULL)},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8},
       D(9822600335460622979ULL, 17478238481239665856ULL, 6947662111879972811ULL,
         14130517518679530086ULL, 16806516092488915359ULL)},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       D(2490434595382276408ULL, 14341343290673163516ULL, 2491233006384873183ULL,
         15465041162987180922ULL, 11815538018825610320ULL)},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
       D(6401004364544695452ULL, 15125188253232391419ULL, 11623071801923952913ULL,
         6200602763077970365ULL, 6209893719295479298ULL)},
  };
  for (const auto& c : cases) EXPECT_EQ(hash_varlen(c.input), c.digest) << c.input.size();
}

TEST(Tip5, Hash10Vectors) {
  std::array<uint64_t, 10> zeros{};
  // The extremes: all ten inputs zero, then all ten at p - 1.
  EXPECT_EQ(hash_10(zeros),
            D(9026454372341006121ULL, 10127354791816756227ULL, 16739660527612488802ULL,
              15668466307140263761ULL, 6245252771030218910ULL));
  std::array<uint64_t, 10> max;
  max.fill(kPm1);
  EXPECT_EQ(hash_10(max),
            D(15445964680384385945ULL, 13780739393806983527ULL, 14942388507720442170ULL,
              1843901764060676793ULL, 343475412845564903ULL));
}

struct NounHashCase {
  const char* name;
  // Each case builds its noun in the arena passed in, so the noun lives exactly as long as that
  // arena.
  Noun (*build)(Arena&);
  const char* b58;
};

TEST(NounHash, Vectors) {
  // Noun() is atom 0. The address case is a triple of two six-atom tuples and atom 1, hashed as
  // one noun.
  const NounHashCase cases[] = {
      {"0", [](Arena&) { return Noun(); },
       "3Ssr4tiWsbX5CE3AG6p5qPHP51fiyvtt1XEEHmSbGgDjp3qjUew6DFB"},
      {"42", [](Arena& a) { return a.atom(42); },
       "mhVFxh4yzHZWzLENL4FDu6WKynrgcyx3p6kJbJ9Cg7m9DPbSEvZMMf"},
      {"[1 2]", [](Arena& a) { return a.cell(a.atom(1), a.atom(2)); },
       "D5wqfg7c17jCWLjt5Dwv7bSaEdKbZwcm4gNFn68ifVY28xCzd6JHbVS"},
      {"[[1 2] 3]", [](Arena& a) { return a.cell(a.cell(a.atom(1), a.atom(2)), a.atom(3)); },
       "CH8c52ntdrfG7eDddP6FtXbAV7eLRGgMDwSXwS2DFecVtFurvs89pk9"},
      {"[2 5 0]",
       [](Arena& a) {
         return a.tuple({a.atom(2), a.atom(5), Noun()});
       },
       "8YXFoKjvKde9A8ZkDRfdaYb9XXtFszaW3CjtK2fWHE3owEP3GLNBxeX"},
      {"address of G",
       [](Arena& a) {
         const uint64_t x[6] = {2754611494552410273ULL,  8599518745794843693ULL,
                                10526511002404673680ULL, 4830863958577994148ULL,
                                375185138577093320ULL,   12938930721685970739ULL};
         const uint64_t y[6] = {15384029202802550068ULL, 2774812795997841935ULL,
                                14375303400746062753ULL, 10708493419890101954ULL,
                                13187678623570541764ULL, 9990732138772505951ULL};
         auto six = [&](const uint64_t* v) {
           return a.tuple({a.atom(v[0]), a.atom(v[1]), a.atom(v[2]), a.atom(v[3]), a.atom(v[4]),
                           a.atom(v[5])});
         };
         return a.tuple({six(x), six(y), a.atom(1)});
       },
       "Cogjy7wgp5okmoB9TXjZc51Mki81ynfsNLqEKJkdjFT2JZsn16HnMwC"},
  };
  for (const auto& c : cases) {
    Arena arena;
    auto digest = hash_noun(arena, c.build(arena));
    ASSERT_TRUE(digest.ok()) << c.name;
    EXPECT_EQ(to_b58(*digest), c.b58) << c.name;
  }
}

TEST(NounHash, RefusesUnbasedAtoms) {
  Arena arena;
  // Atom p and a nine-byte atom, at least 2^64, are both outside the field. Each must fail
  // hash_noun, hash_value_tree and check_based_tree, in either position of a cell.
  for (Noun bad : {arena.atom(gl::kP), arena.atom_from_bytes(std::vector<uint8_t>(9, 1))}) {
    auto digest = hash_noun(arena, arena.cell(arena.atom(1), bad));
    ASSERT_FALSE(digest.ok());
    EXPECT_EQ(digest.message(), "noun contains an unbased atom");
    EXPECT_FALSE(hash_value_tree(arena, bad).ok());
    EXPECT_EQ(check_based_tree(arena, arena.cell(bad, arena.atom(1))).message(),
              "noun contains an unbased atom");
  }
  // p - 1 is the largest atom accepted.
  EXPECT_TRUE(check_based_tree(arena, arena.cell(arena.atom(gl::kP - 1), arena.atom(0))).ok());
}

TEST(NounHash, RefusesTreesBeyondTheBudget) {
  Arena arena;
  Noun tree = arena.atom(1);
  // Forty self-pairings give 2^40 leaves from 41 arena nouns. All three walks measure the tree as
  // written out, not as shared, and refuse it.
  for (int i = 0; i < 40; ++i) tree = arena.cell(tree, tree);
  EXPECT_EQ(hash_noun(arena, tree).message(), "noun word count exceeds traversal budget");
  EXPECT_EQ(hash_value_tree(arena, tree).message(), "noun word count exceeds traversal budget");
  EXPECT_EQ(check_based_tree(arena, tree).message(), "noun word count exceeds traversal budget");
}

TEST(Hashable, Vectors) {
  Arena a;
  // leaf and hash wrap a noun with the kTagLeaf or kTagHash atom as its head; a kTagList head
  // marks a list.
  auto leaf = [&](Noun n) { return a.cell(a.atom(kTagLeaf), n); };
  auto hash = [&](Noun n) { return a.cell(a.atom(kTagHash), n); };
  const Noun lock_root = a.tuple({a.atom(1), a.atom(2), a.atom(3), a.atom(4), a.atom(5)});
  const Noun items[] = {leaf(a.atom(1)), leaf(a.atom(2))};
  struct Case {
    Noun hashable;
    const char* b58;
  };
  // A tagged empty list hashes like atom 0 in the NounHash vectors, and leaf of [1 2] like
  // hash_noun of [1 2].
  const Case cases[] = {
      {leaf(a.atom(3)), "6Rnc1SofMK9MeGM28YEjKrvJBY2fBB43hJoC67hqVZGjWfgWFU1xorW"},
      {a.cell(leaf(a.atom(3)), leaf(a.atom(9))),
       "CTZm1SJ9UHjEHi6QMEn9bS1JsjUxEY3C9jZ7N7bBQKzVzSMMgFskP5G"},
      {a.cell(a.atom(kTagList), a.list(items)),
       "DAiNF1SsfLUzARQ8uduM43AKZqUkTmHW7dEuLnjGSrE4KkYFBNBXazg"},
      {a.cell(a.atom(kTagList), Noun()), "3Ssr4tiWsbX5CE3AG6p5qPHP51fiyvtt1XEEHmSbGgDjp3qjUew6DFB"},
      {a.cell(leaf(Noun()), hash(lock_root)),
       "5koMuViVb3zXtP1ccFXGViXkqANT6HrYcDUiVdfQoXAmkQ1EipV2W6Q"},
      {a.tuple({leaf(a.atom(1)), hash(lock_root), leaf(a.atom(2))}),
       "4xxFthnApvsvvY1zHjqXgivFpLEr51ZdgJrBZvrjMm8gQkvqEyeUgRs"},
      {leaf(a.cell(a.atom(1), a.atom(2))),
       "D5wqfg7c17jCWLjt5Dwv7bSaEdKbZwcm4gNFn68ifVY28xCzd6JHbVS"},
  };
  for (const auto& c : cases) {
    auto digest = hash_hashable(a, c.hashable);
    ASSERT_TRUE(digest.ok()) << c.b58;
    EXPECT_EQ(to_b58(*digest), c.b58);
  }
  // hash_value_tree of [1 2] gives a digest different from hash_noun of the same cell.
  auto tree = hash_value_tree(a, a.cell(a.atom(1), a.atom(2)));
  ASSERT_TRUE(tree.ok());
  EXPECT_EQ(to_b58(*tree), "BqxDmSrtFP6QsDuoYxjaFxedEzGpy7gfwhmtZnD25FxeedB1ssNPH4t");
}

TEST(DigestText, EncodesAndDecodesCanonicalTexts) {
  struct Case {
    Digest digest;
    const char* text;
  };
  // D(1,0,0,0,0) is "2" because base58's zero digit is "1". (p-1, 0, ...) and (0, 1, ...) differ
  // by one in the last digit, so limb i weighs p^i. All limbs at p - 1 give p^5 - 1, the largest
  // valid text.
  const Case cases[] = {
      {D(1, 2, 3, 4, 5), "2V9arU36gvtaofWmNowewoj9u7gbNA2qsJZEQ3WPky5mQ"},
      {D(7996596745109241818ULL, 16110521751940164761ULL, 14695687051846672791ULL,
         7843600472325899470ULL, 7944925381601331412ULL),
       "6UkUko9WTwwR6VVRXwPQpUy5pswdvNtoyHspY5n9nLVnBxzAgEyMwPR"},
      {D(kPm1, kPm1, kPm1, kPm1, kPm1), "Dim4mpsJGVGAag979hi147ScKGwzcQJTp9mqWNpFxsc6han1DyQuAd5"},
      {D(1, 0, 0, 0, 0), "2"},
      {D(kPm1, 0, 0, 0, 0), "jpXCZY5jqM9"},
      {D(0, 1, 0, 0, 0), "jpXCZY5jqMA"},
      {D(0, 0, 0, 0, 0), "1"},
      // Around 58^5 and 58^10, where texts turn six and eleven digits long: inner zero digits
      // stay.
      {D(656356767ULL, 0, 0, 0, 0), "zzzzz"},
      {D(656356768ULL, 0, 0, 0, 0), "211111"},
      {D(656356769ULL, 0, 0, 0, 0), "211112"},
      {D(430804206899405823ULL, 0, 0, 0, 0), "zzzzzzzzzz"},
      {D(430804206899405824ULL, 0, 0, 0, 0), "21111111111"},
      {D(430804206899405825ULL, 0, 0, 0, 0), "21111111112"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_b58(c.digest), c.text);
    // Decoding each text must give the exact limbs back.
    auto back = hash_b58_to_limbs(c.text);
    ASSERT_TRUE(back.ok()) << c.text << ": " << back.message();
    EXPECT_EQ(*back, c.digest);
  }
  EXPECT_EQ(*tip5_limbs_b58(std::vector<uint64_t>{1, 2, 3, 4, 5}),
            "2V9arU36gvtaofWmNowewoj9u7gbNA2qsJZEQ3WPky5mQ");
}

TEST(DigestText, RefusesWhatTheChainRefuses) {
  const std::string too_large = "Hash value too large: value does not fit in five base-p limbs";
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"13giXkwW4zbFhoyJu27RbP6VNiYgR6yaTfk2AYnEHvxtVaGbmcVD6jb9", "Non-canonical base58 encoding"},
      {"Dim4mpsJGVGAag979hi147ScKGwzcQJTp9mqWNpFxsc6han1DyQuAd6", too_large},
      {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", too_large},
      {std::string(80, 'z'), too_large},
      {"", "Non-canonical base58 encoding"},
      {"11", "Non-canonical base58 encoding"},
      {"0OIl", "invalid base58 character"},
  };
  for (const auto& c : cases) {
    auto digest = hash_b58_to_limbs(c.text);
    ASSERT_FALSE(digest.ok()) << c.text;
    EXPECT_EQ(digest.message(), c.message) << c.text;
  }
  // tip5_limbs_b58 needs exactly five limbs, each below p.
  EXPECT_EQ(tip5_limbs_b58(std::vector<uint64_t>{1, 2, 3}).message(), "expected 5 limbs");
  EXPECT_EQ(tip5_limbs_b58(std::vector<uint64_t>{1, 2, 3, 4, gl::kP}).message(),
            "hash exceeds field size");
}

TEST(MerklePath, ClimbsFromTheLeafWithEvenAxesOnTheLeft) {
  // Axes number the tree from 1 at the root, with children 2x and 2x + 1: a, b, c and d sit at 4
  // to 7, so c is at 6.
  const Digest a = hash_atom(1), b = hash_atom(2), c = hash_atom(3), d = hash_atom(4);
  const Digest root = hash_pair(hash_pair(a, b), hash_pair(c, d));
  const Digest path_c[] = {d, hash_pair(a, b)};
  // Axis 6 is even, so c is hashed as the left of d. Axis 3 is odd, so hash_pair(a, b) goes on the
  // left, giving the root.
  EXPECT_TRUE(verify_merkle_path(c, 6, root, path_c));
  // Axis 7 puts c on the right, axis 0 is no node, and axis 3 is too shallow for two path steps.
  EXPECT_FALSE(verify_merkle_path(c, 7, root, path_c));
  EXPECT_FALSE(verify_merkle_path(c, 0, root, path_c));
  EXPECT_FALSE(verify_merkle_path(c, 3, root, path_c)) << "path longer than the axis";
  // The root at axis 1 needs an empty path.
  EXPECT_TRUE(verify_merkle_path(root, 1, root, {}));
}

}  // namespace
}  // namespace quillory::chain
