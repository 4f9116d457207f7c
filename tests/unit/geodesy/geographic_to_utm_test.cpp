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
  void SetUp() override { mapconv::geodesy::set_projection_constants(k); }
  mapconv::geodesy::ProjectionConstants k;
};

TEST_F(GeographicToUtm, TabulatedConversions) {
  for (const UtmCase& c : tabulated_forward) {
    std::int32_t zone = -99;
    float northing = -1, easting = -1;
    mapconv::geodesy::geographic_to_utm(k, c.latitude, c.longitude, zone, northing, easting);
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
    mapconv::geodesy::geographic_to_utm(k, 45, c.longitude, zone, northing, easting);
    EXPECT_EQ(zone, c.zone) << c.longitude;
    EXPECT_TRUE(std::isfinite(northing) && std::isfinite(easting)) << c.longitude;
  }
}

TEST_F(GeographicToUtm, ZoneArithmeticFollowsTheMachinesIntegers) {
  // Beyond about +-1.29e10 degrees the zone quotient leaves 32 bits and converts to the
  // integer indefinite; from about 2.1e9 degrees 6 * zone wraps, so the central
  // meridian lands anywhere and p, the longitude difference, grows huge: a northing of
  // 8.5e36 at -5e9, where 64-bit arithmetic would give an ordinary point.
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr std::int32_t indefinite = std::numeric_limits<std::int32_t>::min();
  struct Case { float longitude; std::int32_t zone; float northing, easting; };
  constexpr Case cases[] = {
      //  longitude   zone          northing            easting
      {  2.2e9f,     -366666624,    0x1.97a9acp+122f,   -0x1.bec908p+88f},
      { -5e9f,        833333376,    0x1.97a9a4p+122f,    0x1.bec906p+88f},
      {  1.2885e10f,  indefinite,   inf,                -0x1.78fbd4p+93f},  // quotient just past -2^31
      {  inf,         indefinite,   inf,                -inf},
      {  nan,         indefinite,   nan,                 nan},
  };
  for (const Case& c : cases) {
    std::int32_t zone = -99;
    float northing = -1, easting = -1;
    mapconv::geodesy::geographic_to_utm(k, 45, c.longitude, zone, northing, easting);
    EXPECT_EQ(zone, c.zone) << c.longitude;
    if (std::isnan(c.northing)) {
      EXPECT_TRUE(std::isnan(northing) && std::isnan(easting)) << c.longitude;
    } else {
      EXPECT_EQ(bits(northing), bits(c.northing)) << c.longitude;
      EXPECT_EQ(bits(easting), bits(c.easting)) << c.longitude;
    }
  }
}

}  // namespace
