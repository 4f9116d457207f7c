#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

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
    geodesy::degrees_to_degrees_minutes(c.angle, degrees, minutes);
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
    EXPECT_EQ(bits(geodesy::degrees_minutes_to_degrees(c.degrees, c.minutes)), bits(c.angle))
        << c.degrees << " " << c.minutes;
}

TEST(DegreesMinutes, SplitAndCombineAgainReturnTheAngleUpToTheMinutesRounding) {
  for (float angle = -190; angle <= 190; angle += 0.0137f) {
    std::int32_t degrees;
    float minutes;
    geodesy::degrees_to_degrees_minutes(angle, degrees, minutes);
    ASSERT_LT(std::fabs(minutes), 60) << angle;
    ASSERT_NEAR(geodesy::degrees_minutes_to_degrees(degrees, minutes), angle, 2e-5f) << angle;
  }
}

TEST(DegreesMinutes, SplitOfAnglesBeyondThirtyTwoBitDegreesIsDefined) {
  // A plain float-to-int conversion would be undefined here: the degrees saturate,
  // and such floats are whole, so their minutes are 0.
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
  struct Case { float angle; std::int32_t degrees; float minutes; };
  constexpr Case cases[] = {
      { 3e9f,  top,    0.0f},
      {-3e9f,  bottom, 0.0f},
      {-2147483648.0f, bottom, 0.0f},   // -2^31 itself fits
      { inf,   top,    0.0f},
      {-inf,   bottom, 0.0f},
  };
  for (const Case& c : cases) {
    std::int32_t degrees = -99;
    float minutes = -99;
    geodesy::degrees_to_degrees_minutes(c.angle, degrees, minutes);
    EXPECT_EQ(degrees, c.degrees) << c.angle;
    EXPECT_EQ(bits(minutes), bits(c.minutes)) << c.angle;
  }
  std::int32_t degrees = -99;
  float minutes = 0;
  geodesy::degrees_to_degrees_minutes(std::numeric_limits<float>::quiet_NaN(), degrees, minutes);
  EXPECT_EQ(degrees, 0);
  EXPECT_TRUE(std::isnan(minutes));
}

}  // namespace
