#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "bits.hpp"
#include "geodesy/geodesy.hpp"

namespace {

using geodesy_test::bits;
using geodesy_test::exact;

TEST(DegreesMinutes, TabulatedSplits) {
  // The worked splits; both parts carry the angle's sign.
  struct Case { float angle; std::int32_t degrees; float minutes; };
  constexpr Case cases[] = {
      { 45.5f,      45, exact(30.0)},
      { 12.0f,      12, exact(0.0)},
      { -5.5f,      -5, exact(-30.0)},
      { -0.25f,      0, exact(-15.0)},
      {  0.999999f,  0, exact(59.99993896484375)},
      { -0.0f,       0, exact(-0.0)},   // the whole part comes back as +0 through the integer
      {-12.0f,     -12, exact(0.0)},    // -12 - -12 is +0
  };
  for (const Case& c : cases) {
    std::int32_t degrees = -99;
    float minutes = -99;
    mapconv::geodesy::degrees_to_degrees_minutes(c.angle, degrees, minutes);
    EXPECT_EQ(degrees, c.degrees) << c.angle;
    EXPECT_EQ(bits(minutes), bits(c.minutes)) << c.angle;
  }
}

TEST(DegreesMinutes, TabulatedCombinations) {
  // The worked combinations; nothing is range-checked.
  struct Case { std::int32_t degrees; float minutes; float angle; };
  constexpr Case cases[] = {
      { 45,  30.0f,  exact(45.5)},
      { -5, -30.0f,  exact(-5.5)},
      { -5,  30.0f,  exact(-4.5)},    // mixed signs are added as they are
      {  0, -30.0f,  exact(-0.5)},
      { 10,  59.99f, exact(10.999833106994629)},
      {  5,  90.0f,  exact(6.5)},     // 60 minutes or more too
  };
  for (const Case& c : cases)
    EXPECT_EQ(bits(mapconv::geodesy::degrees_minutes_to_degrees(c.degrees, c.minutes)), bits(c.angle))
        << c.degrees << " " << c.minutes;
}

struct SplitAndCombined {
  std::int32_t degrees;
  float minutes, combined;
};

// Every angle split, and its whole degrees combined with other minutes, in the mode set.
std::vector<SplitAndCombined> split_and_combine(const std::vector<float>& angles,
                                                const std::vector<float>& typed) {
  std::vector<SplitAndCombined> out(angles.size());
  for (std::size_t i = 0; i < angles.size(); ++i) {
    mapconv::geodesy::degrees_to_degrees_minutes(angles[i], out[i].degrees, out[i].minutes);
    out[i].combined = mapconv::geodesy::degrees_minutes_to_degrees(out[i].degrees, typed[i]);
  }
  return out;
}

TEST(DegreesMinutes, TheCallersRoundingModeChangesNothing) {
  // A caller rounding another way (on x86 fesetround sets the x87's rounding too) gets
  // the bits of the standard mode. The inputs are made before the mode changes, and
  // only the geodesy computes while it is set.
  std::vector<float> angles, typed;
  for (float angle = -190; angle <= 190; angle += 0.0137f) {
    angles.push_back(angle);
    typed.push_back(angle * 7);  // minutes of every size
  }
  const auto standard = split_and_combine(angles, typed);
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);
    const auto other = split_and_combine(angles, typed);
    std::fesetround(FE_TONEAREST);
    int changed = 0;
    for (std::size_t i = 0; i < angles.size(); ++i) {
      changed += standard[i].degrees != other[i].degrees || bits(standard[i].minutes) != bits(other[i].minutes) ||
                 bits(standard[i].combined) != bits(other[i].combined);
    }
    EXPECT_EQ(changed, 0) << "rounding mode " << mode;
  }
}

TEST(DegreesMinutes, SplitAndCombineAgainReturnTheAngleUpToTheMinutesRounding) {
  for (float angle = -190; angle <= 190; angle += 0.0137f) {
    std::int32_t degrees;
    float minutes;
    mapconv::geodesy::degrees_to_degrees_minutes(angle, degrees, minutes);
    ASSERT_LT(std::fabs(minutes), 60) << angle;
    ASSERT_NEAR(mapconv::geodesy::degrees_minutes_to_degrees(degrees, minutes), angle, 2e-5f) << angle;
  }
}

TEST(DegreesMinutes, SplitBeyondThirtyTwoBitsGivesTheIntegerIndefinite) {
  // As the x87 converts: degrees -2^31, so the whole part is -2147483648.0 and the
  // minutes (a + 2^31) * 60, too wide for any row.
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr std::int32_t indefinite = std::numeric_limits<std::int32_t>::min();
  struct Case { float angle; float minutes; };
  constexpr Case cases[] = {
      { 3e9f,            0x1.1fa358p+38f},   // 308849016832: 5147483648 * 60, rounded
      {-3e9f,           -0x1.7d1acp+35f},    // -852516352 * 60
      {-2147483648.0f,   0.0f},              // -2^31 itself fits
      { inf,             inf},
      {-inf,            -inf},
  };
  for (const Case& c : cases) {
    std::int32_t degrees = -99;
    float minutes = -99;
    mapconv::geodesy::degrees_to_degrees_minutes(c.angle, degrees, minutes);
    EXPECT_EQ(degrees, indefinite) << c.angle;
    EXPECT_EQ(bits(minutes), bits(c.minutes)) << c.angle;
  }
  std::int32_t degrees = -99;
  float minutes = 0;
  mapconv::geodesy::degrees_to_degrees_minutes(std::numeric_limits<float>::quiet_NaN(), degrees, minutes);
  EXPECT_EQ(degrees, indefinite);
  EXPECT_TRUE(std::isnan(minutes));
}

}  // namespace
