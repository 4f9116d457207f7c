// The portable sine and cosine: the x86-64 library's bits where the geodesy stores
// them, correct rounding elsewhere, the special values as the library gives them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "geodesy/soft_math.hpp"
#include "geodesy/soft_sincos.hpp"

#if defined(__x86_64__)
#include <cmath>

#include "geodesy/sincos_stored.hpp"
#endif
#if defined(MAPCONV_HAVE_QUADMATH)
#include <quadmath.h>
#endif

namespace {

using mapconv::geodesy::SoftExtended;
using mapconv::geodesy::soft_sincos::Recorded;
#if defined(__x86_64__)
using sincos_stored::library_cosine;
using sincos_stored::library_sine;
#endif

#if defined(__SANITIZE_ADDRESS__)
// Every reader of this constant sits under the x86-64 or the quadmath condition, so a build with
// neither would otherwise leave it unused. Sanitized builds run a tenth of the cases.
[[maybe_unused]] constexpr int random_cases = 20000;
#else
[[maybe_unused]] constexpr int random_cases = 200000;
#endif

// An 80-bit extended number as raw fields: sign and biased exponent in se, the 64-bit significand
// with its explicit integer bit in m. Comparing fields tells -0 from +0 and lets a NaN equal
// itself when sign and payload match, which a floating-point comparison would not.
struct Bits {
  std::uint16_t se;
  std::uint64_t m;
  friend bool operator==(const Bits&, const Bits&) = default;
};
Bits bits_of(SoftExtended v) { return {v.sign_exponent(), v.significand()}; }
SoftExtended from(Bits b) { return SoftExtended::from_bits(b.se, b.m); }

// Results as x86-64 glibc 2.36 gives them, so they hold on machines without it too.
struct Edge {
  // Goes into the trace of a failure, which otherwise would not say which row it came from.
  const char* what;
  Bits x, sin, cos;
};
// A normal row's value is m times 2^(exponent - 16383 - 63). For 3 2^-31 the exponent 0x3FE1 is
// 16353, so the scale is 2^-30 and the significand 0xC000000000000000 stands for 1.5. Its sine
// lies just above x - 4.5 units, so it rounds to x - 4 units, ending in FFFC. NaN rows keep their
// sign and payload and gain the quiet bit; infinities give the negative default NaN. The two
// unnormal rows differ in the sign of the NaN, so neither can stand for the other.
constexpr Edge edges[] = {
    {"+0", {0x0000, 0}, {0x0000, 0}, {0x3FFF, 0x8000000000000000}},
    {"-0", {0x8000, 0}, {0x8000, 0}, {0x3FFF, 0x8000000000000000}},
    {"denormal", {0x0000, 5}, {0x0000, 5}, {0x3FFF, 0x8000000000000000}},
    {"pseudo-denormal", {0x8000, 0x8000000000000001}, {0x8000, 0x8000000000000001}, {0x3FFF, 0x8000000000000000}},
    {"least normal", {0x0001, 0x8000000000000000}, {0x0001, 0x8000000000000000}, {0x3FFF, 0x8000000000000000}},
    {"2^-33", {0x3FDE, 0x8000000000000000}, {0x3FDE, 0x8000000000000000}, {0x3FFF, 0x8000000000000000}},
    {"below 2^-32", {0x3FDE, 0xFFFFFFFFFFFFFFFF}, {0x3FDE, 0xFFFFFFFFFFFFFFFF}, {0x3FFF, 0x8000000000000000}},
    {"2^-32", {0x3FDF, 0x8000000000000000}, {0x3FDF, 0x8000000000000000}, {0x3FFF, 0x8000000000000000}},
    {"3 2^-31", {0x3FE1, 0xC000000000000000}, {0x3FE1, 0xBFFFFFFFFFFFFFFC}, {0x3FFE, 0xFFFFFFFFFFFFFFEE}},
    {"1", {0x3FFF, 0x8000000000000000}, {0x3FFE, 0xD76AA47848677021}, {0x3FFE, 0x8A51407DA8345C92}},
    {"below pi/4", {0x3FFE, 0xC90FDAA22168C234}, {0x3FFE, 0xB504F333F9DE6484}, {0x3FFE, 0xB504F333F9DE6485}},
    {"above pi/4", {0x3FFE, 0xC90FDAA22168C235}, {0x3FFE, 0xB504F333F9DE6485}, {0x3FFE, 0xB504F333F9DE6484}},
    {"pi/2", {0x3FFF, 0xC90FDAA22168C235}, {0x3FFF, 0x8000000000000000}, {0xBFBD, 0xECE675D1FC8F8CBB}},
    {"pi", {0x4000, 0xC90FDAA22168C235}, {0xBFBE, 0xECE675D1FC8F8CBB}, {0xBFFF, 0x8000000000000000}},
    {"float pi/2", {0x3FFF, 0xC90FDB0000000000}, {0x3FFE, 0xFFFFFFFFFFFFBB29}, {0xBFE6, 0xBBBD2E7B96766267}},
    {"float near 161 pi/2", {0x4006, 0xFCE5F10000000000}, {0x3FFE, 0xFFFFFFFFFFFFFF5E}, {0xBFE3, 0x8FD1DDCD03F3C046}},
    {"-3 float near 161 pi/2", {0xC008, 0xBDAC750000000000}, {0x3FFE, 0xFFFFFFFF7FCA0B9F}, {0x3FEF, 0x801AF759810DE9DB}},
    {"1e22", {0x4048, 0x878678326EAC9000}, {0xBFFE, 0xDA29D5BB5F9CB87D}, {0x3FFE, 0x85F167780E479C9A}},
    {"2^64 - 1", {0x403E, 0xFFFFFFFFFFFFFFFF}, {0x3FFE, 0xDA9EE3FEC64A4815}, {0xBFFE, 0x8532032ECA847E58}},
    {"largest float", {0x407E, 0xFFFFFF0000000000}, {0xBFFE, 0x8599B32844ABA907}, {0x3FFE, 0xDA5F963CDEFE6D53}},
    {"largest", {0x7FFE, 0xFFFFFFFFFFFFFFFF}, {0x3FFE, 0xFDFD9D4B6D0E5F7C}, {0xBFFC, 0x800BBD0061D4F543}},
    {"+inf", {0x7FFF, 0x8000000000000000}, {0xFFFF, 0xC000000000000000}, {0xFFFF, 0xC000000000000000}},
    {"-inf", {0xFFFF, 0x8000000000000000}, {0xFFFF, 0xC000000000000000}, {0xFFFF, 0xC000000000000000}},
    {"quiet NaN", {0x7FFF, 0xC000000000001234}, {0x7FFF, 0xC000000000001234}, {0x7FFF, 0xC000000000001234}},
    {"signalling NaN", {0xFFFF, 0x8000000000001234}, {0xFFFF, 0xC000000000001234}, {0xFFFF, 0xC000000000001234}},
    {"pseudo-infinity", {0x7FFF, 0}, {0xFFFF, 0xC000000000000000}, {0xFFFF, 0xC000000000000000}},
    {"pseudo-NaN", {0x7FFF, 0x4000000000000001}, {0xFFFF, 0xC000000000000000}, {0xFFFF, 0xC000000000000000}},
    {"unnormal from 1", {0x3FFF, 0x4000000000000001}, {0x7FFF, 0xC000000000000000}, {0x7FFF, 0xC000000000000000}},
    {"unnormal below 1", {0x3FFE, 0x4000000000000001}, {0xFFFF, 0xC000000000000000}, {0xFFFF, 0xC000000000000000}},
};

TEST(SoftSinCos, EdgesGiveTheLibraryBits) {
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.what);
    EXPECT_EQ(bits_of(mapconv::geodesy::sine(from(e.x))), e.sin);
    EXPECT_EQ(bits_of(mapconv::geodesy::cosine(from(e.x))), e.cos);
#if defined(__x86_64__)
    // The recorded constants are held against the library of the running machine as well, so a
    // library with other results shows up here apart from an error in the portable code.
    const long double x = sincos_stored::to_long_double(from(e.x));
    EXPECT_EQ(e.sin, bits_of(sincos_stored::to_soft(library_sine(x))));
    EXPECT_EQ(e.cos, bits_of(sincos_stored::to_soft(library_cosine(x))));
#endif
  }
}

// Arguments whose exact sine or cosine lies within 2^-120 of a halfway point: sin x =
// x - 4.5 units + x^5/120 for x = 3 2^-31, cos 2^-32 = 1 - 2^-65 + 2^-128/24, and their
// neighbours 1 unit up. The evaluation must not claim to know their rounding; 2^-40
// further on it must.
TEST(SoftSinCos, NearHalfwayIsUndecided) {
  using mapconv::geodesy::soft_sincos::cosine_rounded;
  using mapconv::geodesy::soft_sincos::sine_rounded;
  // Half a unit decides these cases: x^3/6 is 4.5 units of x here, and for the cosine 2^-65 is
  // half the 2^-64 spacing just below 1. Only the next, far smaller term of the series breaks the
  // tie.
  EXPECT_FALSE(sine_rounded(from({0x3FE1, 0xC000000000000000})).decided);
  EXPECT_FALSE(sine_rounded(from({0x3FE1, 0xC000000000000001})).decided);
  EXPECT_FALSE(cosine_rounded(from({0x3FDF, 0x8000000000000000})).decided);
  EXPECT_FALSE(cosine_rounded(from({0x3FDF, 0x8000000000000001})).decided);
  // Adding 2^24 units to the significand moves the result off the halfway point by far more than
  // the neighbours above do: for the cosine, x^2/2 grows by about 2^-103. An evaluation that
  // always answered undecided would fail here.
  EXPECT_TRUE(sine_rounded(from({0x3FE1, 0xC000000001000000})).decided);
  EXPECT_TRUE(cosine_rounded(from({0x3FDF, 0x8000000001000000})).decided);
}

// The table's own check: an entry must give what the library gives. Returns the
// entries that do not.
#if defined(__x86_64__)
std::vector<Recorded> not_the_library(std::span<const Recorded> table, bool cosine) {
  // The entries themselves are collected, not just a verdict, so that the planted-fault test can
  // require exactly one. An empty table gives an empty result.
  std::vector<Recorded> wrong;
  for (const Recorded& r : table) {
    const long double x = sincos_stored::to_long_double(SoftExtended::from_bits(r.sign_exponent, r.significand));
    const SoftExtended library = sincos_stored::to_soft(cosine ? library_cosine(x) : library_sine(x));
    if (library.sign_exponent() != r.result_sign_exponent || library.significand() != r.result_significand)
      wrong.push_back(r);
  }
  return wrong;
}
#endif

TEST(SoftSinCos, TableEntriesAreReturnedAsRecorded) {
  const auto table = mapconv::geodesy::soft_sincos::sine_table();
  const auto cos_table = mapconv::geodesy::soft_sincos::cosine_table();
  // The flag picks the table, the function and the parity together, so both tables pass through
  // the same checks. An empty table passes without an iteration.
  for (int cosine = 0; cosine < 2; ++cosine) {
    const auto t = cosine ? cos_table : table;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const Recorded& r = t[i];
      if (i > 0) {
        const Recorded& p = t[i - 1];
        // Strictly ascending by exponent, then by significand, so a duplicate argument fails as
        // well as a misplaced one.
        ASSERT_TRUE(p.sign_exponent < r.sign_exponent ||
                    (p.sign_exponent == r.sign_exponent && p.significand < r.significand))
            << "unsorted at " << i;
      }
      // Arguments are recorded without a sign; the negative half follows from symmetry and is
      // checked below.
      ASSERT_EQ(r.sign_exponent & 0x8000, 0);
      const Bits x{r.sign_exponent, r.significand};
      const Bits result{r.result_sign_exponent, r.result_significand};
      const auto f = cosine ? mapconv::geodesy::cosine : mapconv::geodesy::sine;
      EXPECT_EQ(bits_of(f(from(x))), result);
      // The negative argument: odd sine, even cosine.
      const Bits negative{static_cast<std::uint16_t>(r.sign_exponent | 0x8000), r.significand};
      // Flipping the top bit negates the sine, 0x3FFE becoming 0xBFFE, while XOR with 0 leaves the
      // cosine's result as it is.
      const Bits negated{static_cast<std::uint16_t>(r.result_sign_exponent ^ (cosine ? 0 : 0x8000)),
                         r.result_significand};
      EXPECT_EQ(bits_of(f(from(negative))), negated);
    }
  }
#if defined(__x86_64__)
  EXPECT_TRUE(not_the_library(table, false).empty());
  EXPECT_TRUE(not_the_library(cos_table, true).empty());
#endif
}

#if defined(__x86_64__)

// The planted fault: one entry 1 ulp off must be caught by the check above.
TEST(SoftSinCos, TableCheckCatchesAnEntryOneUlpOff) {
  std::vector<Recorded> copy(mapconv::geodesy::soft_sincos::sine_table().begin(), mapconv::geodesy::soft_sincos::sine_table().end());
  // With no recorded entries there would be nothing to spoil, so the library's own sine of 1
  // serves as the single entry.
  if (copy.empty()) {
    const long double one = 1;
    const SoftExtended r = sincos_stored::to_soft(library_sine(one));
    copy.push_back({0x3FFF, 0x8000000000000000, r.sign_exponent(), r.significand()});
  }
  // The untouched copy must pass first; otherwise the count below could not be put down to the
  // planted change.
  ASSERT_TRUE(not_the_library(copy, false).empty());
  // The middle index is valid for any non-empty table: size 1 gives entry 0. The unsigned addition
  // changes the significand even where it wraps.
  copy[copy.size() / 2].result_significand += 1;
  EXPECT_EQ(not_the_library(copy, false).size(), 1u);
}

// The unit is that of the larger magnitude, 2^(exponent - 63). For 1 and 1 - 2^-64 it is 2^-63, so
// the distance is 0.5. Equal values return early, which also keeps two zeros away from ilogb.
long double ulp_distance(long double a, long double b) {
  if (a == b) return 0;
  return std::fabs(a - b) / std::ldexp(1.0L, std::ilogb(std::fmax(std::fabs(a), std::fabs(b))) - 63);
}

// Random floats of every magnitude and the multiples the arc takes, both signs: the
// library's bits or 1 ulp off, and the same stored float.
TEST(SoftSinCos, WithinAnUlpOfTheLibraryAndStoringTheSame) {
  std::mt19937 random(20261225);
  int differ = 0;
  for (int i = 0; i < random_cases; ++i) {
    // Random bits read as a float spread the cases over the exponents rather than over the values.
    // Infinities and NaNs, about 1 pattern in 256, are skipped.
    const std::uint32_t b = random();
    float f;
    std::memcpy(&f, &b, 4);
    if (!std::isfinite(f)) continue;
    for (int k : {1, 2, 4, 6, 8}) {
      // The product is exact: a float's 24 significant bits times at most 8 fit easily in 64, and
      // the exponent stays in range.
      const long double x = k * static_cast<long double>(f);
      const SoftExtended v = sincos_stored::to_soft(x);
      for (int cosine = 0; cosine < 2; ++cosine) {
        const long double library = cosine ? library_cosine(x) : library_sine(x);
        const long double ours = sincos_stored::to_long_double(cosine ? mapconv::geodesy::cosine(v) : mapconv::geodesy::sine(v));
        differ += !sincos_stored::same_bits(ours, library);
        ASSERT_LE(ulp_distance(ours, library), 1) << (cosine ? "cos " : "sin ") << static_cast<double>(x);
        // Needed beside the ulp limit: two values 1 ulp apart can still fall on either side of a
        // float rounding boundary and be stored differently.
        ASSERT_EQ(sincos_stored::float_bits(static_cast<float>(ours)), sincos_stored::float_bits(static_cast<float>(library)))
            << (cosine ? "cos " : "sin ") << static_cast<double>(x);
      }
    }
  }
  // The library is not correctly rounded: about 2% of these differ. None, and the
  // comparison would be of the library with itself.
  EXPECT_GT(differ, 0);
}

// Adapts the SoftExtended function to the long double callback that check_latitude takes.
sincos_stored::Value public_sine(long double x) {
  return {sincos_stored::to_long_double(mapconv::geodesy::sine(sincos_stored::to_soft(x))), true};
}
sincos_stored::Value public_cosine(long double x) {
  return {sincos_stored::to_long_double(mapconv::geodesy::cosine(sincos_stored::to_soft(x))), true};
}

// The sweep's own comparison on a sample of latitudes, table included: nothing stored
// differs. Off by 2^-12 the same comparison finds the arc and sin r changed.
TEST(SoftSinCos, StoredValuesOfLatitudesAgree) {
  std::mt19937 random(92);
  std::vector<float> latitudes;
  for (int g = -90; g <= 90; ++g) latitudes.push_back(static_cast<float>(g));
  // The range runs 2 degrees past each pole, so latitudes just outside the valid range are
  // compared too.
  for (int i = 0; i < random_cases / 10; ++i) latitudes.push_back(std::uniform_real_distribution<float>(-92, 92)(random));
  for (int i = 0; i < random_cases / 10; ++i) {
    // Raw patterns are not filtered here, so infinities and NaNs also reach check_latitude.
    const std::uint32_t b = random();
    float f;
    std::memcpy(&f, &b, 4);
    latitudes.push_back(f);
  }
  int arcs_caught = 0, sines_caught = 0;
  const auto off = [](long double x) {
    const long double v = library_sine(x);
    // The error is relative, 2^-12 of the value, or roughly 2048 to 4096 units of a normal float,
    // so it survives rounding to float.
    return sincos_stored::Value{v + v * 0x1p-12L, true};
  };
  for (float latitude : latitudes) {
    const auto o = sincos_stored::check_latitude(latitude, public_sine, public_cosine);
    ASSERT_FALSE(o.stored_differs[0] || o.stored_differs[1] || o.arc_differs) << latitude;
    // At least the 180 nonzero whole degrees qualify. Zero is left out because its sine is 0 and a
    // relative error leaves it 0.
    if (latitude >= -90 && latitude <= 90 && latitude == std::trunc(latitude) && latitude != 0) {
      const auto planted = sincos_stored::check_latitude(latitude, off, public_cosine);
      arcs_caught += planted.arc_differs;
      sines_caught += planted.stored_differs[0];
    }
  }
  // The limits sit a little below 180, leaving room for a few latitudes where the planted error
  // does not show.
  EXPECT_GT(arcs_caught, 170);
  EXPECT_GT(sines_caught, 170);
}

TEST(SoftSinCos, OddSineEvenCosine) {
  std::mt19937_64 random(7);
  for (int i = 0; i < random_cases; ++i) {
    // Exponents 0 to 0x7FFE with the integer bit set: no infinities, NaNs or unnormals, but
    // exponent 0 gives pseudo-denormals.
    const SoftExtended x = SoftExtended::from_bits(static_cast<std::uint16_t>(random() % 0x7FFF),
                                                   random() | 0x8000000000000000);
    const SoftExtended minus_x = -x;
    ASSERT_EQ(bits_of(mapconv::geodesy::sine(minus_x)), bits_of(-mapconv::geodesy::sine(x)));
    ASSERT_EQ(bits_of(mapconv::geodesy::cosine(minus_x)), bits_of(mapconv::geodesy::cosine(x)));
    const long double l = sincos_stored::to_long_double(x);
    // The library must show the same symmetry, since the tables record positive arguments only.
    ASSERT_TRUE(sincos_stored::same_bits(library_sine(-l), -library_sine(l)));
    ASSERT_TRUE(sincos_stored::same_bits(library_cosine(-l), library_cosine(l)));
  }
}

#endif  // __x86_64__

#if defined(MAPCONV_HAVE_QUADMATH)

// Correct rounding against 113-bit sinq and cosq, skipping results within their error
// of a halfway point: random 64-bit significands over the whole exponent range, and
// floats with their 3x multiples.
TEST(SoftSinCos, CorrectlyRoundedAgainstQuadruplePrecision) {
  std::mt19937_64 random(113);
  int compared = 0;
  for (int i = 0; i < random_cases; ++i) {
    long double x;
    if (i % 2 == 0) {
      // The scaled significand lies in [1, 2] and the exponent runs from -32 to 16383, the largest
      // a finite long double has.
      x = std::ldexp(static_cast<long double>(random() | 0x8000000000000000) * 0x1p-63L,
                     static_cast<int>(random() % 16416) - 32);
    } else {
      x = std::ldexp(1 + static_cast<long double>(random() >> 40) * 0x1p-24L, static_cast<int>(random() % 160) - 32);
      // Taken when i is odd and divisible by 3, so one case in six; the short significand keeps
      // the product exact.
      if (i % 3 == 0) x *= 3;
    }
    if (random() & 1) x = -x;
    for (int cosine = 0; cosine < 2; ++cosine) {
      const __float128 q = cosine ? cosq(x) : sinq(x);
      const long double nearest = static_cast<long double>(q);
      int e;
      frexpq(q, &e);
      // frexpq puts the fraction in [0.5, 1), so a 64-bit unit is 2^(e - 64) and half of it 2^(e -
      // 65). For q = 0.75, e is 0 and the half unit is 2^-65. The outer difference is how far q
      // lies from a rounding tie.
      const __float128 off_half = fabsq(fabsq(q - nearest) - ldexpq(1, e - 65));
      // Closer to a tie than this, the error of q itself could decide which neighbour is nearest.
      if (off_half <= ldexpq(fabsq(q), -108)) continue;
      const auto r = cosine ? mapconv::geodesy::soft_sincos::cosine_rounded(sincos_stored::to_soft(x))
                            : mapconv::geodesy::soft_sincos::sine_rounded(sincos_stored::to_soft(x));
      ++compared;
      ASSERT_TRUE(sincos_stored::same_bits(sincos_stored::to_long_double(r.value), nearest))
          << (cosine ? "cos " : "sin ") << static_cast<double>(x);
    }
  }
  // Sine and cosine count separately, so more than half of the possible 2 * random_cases
  // comparisons must survive the skip.
  EXPECT_GT(compared, random_cases);
}

#endif  // MAPCONV_HAVE_QUADMATH

}  // namespace
