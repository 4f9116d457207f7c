#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "bits.hpp"
#include "tabulated.hpp"
#include "geodesy/geodesy.hpp"

namespace {

using geodesy_test::bits;
using geodesy_test::tabulated_forward;
using geodesy_test::UtmCase;

class GeographicToUtm : public ::testing::Test {
 protected:
  void SetUp() override { geodesy::set_projection_constants(k); }
  geodesy::ProjectionConstants k;
};

TEST_F(GeographicToUtm, TabulatedConversions) {
  for (const UtmCase& c : tabulated_forward) {
    std::int32_t zone = -99;
    float northing = -1, easting = -1;
    geodesy::geographic_to_utm(k, c.latitude, c.longitude, zone, northing, easting);
    EXPECT_EQ(zone, c.zone) << c.latitude << ", " << c.longitude;
    EXPECT_EQ(bits(northing), bits(c.northing)) << c.latitude << ", " << c.longitude;
    EXPECT_EQ(bits(easting), bits(c.easting)) << c.latitude << ", " << c.longitude;
  }
}

TEST_F(GeographicToUtm, ZonesRunPastBothEndsOfTheUsualRange) {
  // 180 to 192 W is zone 0; 186 E is zone 62; nothing is folded back into 1..60.
  struct Case { float longitude; std::int32_t zone; };
  constexpr Case cases[] = {{191.9f, 0}, {180.1f, 0}, {174.0f, 2}, {-174.0f, 60}, {-186.0f, 62},
                            {-400.0f, 97}, {800.0f, -102}};
  for (const Case& c : cases) {
    std::int32_t zone = -99;
    float northing, easting;
    geodesy::geographic_to_utm(k, 45, c.longitude, zone, northing, easting);
    EXPECT_EQ(zone, c.zone) << c.longitude;
    EXPECT_TRUE(std::isfinite(northing) && std::isfinite(easting)) << c.longitude;
  }
}

TEST_F(GeographicToUtm, EveryLongitudeEndsWithAZoneOrNaNGridCoordinates) {
  // Far beyond the dialogue's range the zone quotient (186 - lon) / 6 leaves 32 bits at
  // about +-1.29e10 degrees: the zone saturates and there are no grid coordinates.
  // Up to there, 6 * zone has left 32 bits already, so the central meridian must
  // still be computed without overflow.
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float big = std::numeric_limits<float>::max();
  constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
  struct Case { float longitude; std::int32_t zone; bool grid; };
  constexpr Case cases[] = {
      //  longitude   zone           grid coordinates
      {  2.2e9f,      -366666624,    true},    // 6 * zone is beyond 32 bits
      {  1.28e10f,    -2133333248,   true},
      { -1.28e10f,     2133333376,   true},
      {  1.2885e10f,   bottom,       false},   // quotient just past -2^31
      { -1.2885e10f,   top,          false},
      {  1e20f,        bottom,       false},
      {  big,          bottom,       false},
      { -big,          top,          false},
      {  inf,          bottom,       false},
      { -inf,          top,          false},
      {  std::numeric_limits<float>::quiet_NaN(), 0, false},
  };
  for (const Case& c : cases) {
    std::int32_t zone = -99;
    float northing = -1, easting = -1;
    geodesy::geographic_to_utm(k, 45, c.longitude, zone, northing, easting);
    EXPECT_EQ(zone, c.zone) << c.longitude;
    if (c.grid) {
      EXPECT_TRUE(std::isfinite(northing) && std::isfinite(easting)) << c.longitude;
    } else {
      EXPECT_TRUE(std::isnan(northing) && std::isnan(easting)) << c.longitude;
    }
  }
}

}  // namespace
