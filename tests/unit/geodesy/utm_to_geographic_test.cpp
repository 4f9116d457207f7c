#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "bits.hpp"
#include "tabulated.hpp"
#include "geodesy/extended.hpp"
#include "geodesy/geodesy.hpp"

namespace {

using geodesy_test::bits;
using geodesy_test::exact;
using geodesy_test::tabulated_inverse;

class UtmToGeographic : public ::testing::Test {
 protected:
  void SetUp() override { mapconv::geodesy::set_projection_constants(k); }
  mapconv::geodesy::ProjectionConstants k;
};

TEST_F(UtmToGeographic, TabulatedConversions) {
  for (const auto& c : tabulated_inverse) {
    float latitude = -1, longitude = -1;
    mapconv::geodesy::utm_to_geographic(k, c.zone, c.northing, c.easting, latitude, longitude);
    EXPECT_EQ(bits(latitude), bits(c.latitude)) << c.zone << " " << c.northing << " " << c.easting;
    EXPECT_EQ(bits(longitude), bits(c.longitude)) << c.zone << " " << c.northing << " " << c.easting;
  }
}

TEST_F(UtmToGeographic, SeriesBreakDownNearThePoleWithoutComplaint) {
  float latitude = 0, longitude = 0;
  mapconv::geodesy::utm_to_geographic(k, 13, 9997886, 501000, latitude, longitude);
  EXPECT_TRUE(std::isfinite(latitude) && std::isfinite(longitude));
  EXPECT_GT(std::fabs(latitude), 90);
  EXPECT_GT(std::fabs(longitude), 180);
}

TEST_F(UtmToGeographic, RoundTripAcrossAZoneStaysWithinAFewMetres) {
  // Zone 18 edge to edge, 80 S to 84 N. The series stop at x^4 and x^3 and the stored
  // values are 32-bit, so the way back is not exact: 3e-5 degrees, about 3 m, north
  // and east (the worst of these points is 1.5e-5 in latitude).
  constexpr float tolerance_deg = 3e-5f;
  float worst_lat = 0, worst_lon = 0;
  for (float lat = -80; lat <= 84; lat += 0.75f) {
    for (float lon = 72; lon <= 78; lon += 0.125f) {
      std::int32_t zone;
      float northing, easting, lat_back, lon_back;
      mapconv::geodesy::geographic_to_utm(k, lat, lon, zone, northing, easting);
      mapconv::geodesy::utm_to_geographic(k, zone, northing, easting, lat_back, lon_back);
      worst_lat = std::max(worst_lat, std::fabs(lat_back - lat));
      worst_lon = std::max(worst_lon, std::fabs(lon_back - lon) * std::cos(lat * 0.0174532925f));
      ASSERT_EQ(zone, lon == 72 ? 19 : 18);
      ASSERT_NEAR(lat_back, lat, tolerance_deg) << lat << ", " << lon;
      ASSERT_NEAR((lon_back - lon) * std::cos(lat * 0.0174532925f), 0, tolerance_deg) << lat << ", " << lon;
    }
  }
  RecordProperty("worst_latitude_error_deg", std::to_string(worst_lat));
  RecordProperty("worst_longitude_error_deg", std::to_string(worst_lon));
}

TEST_F(UtmToGeographic, EveryNorthingEnds) {
  // The search steps over whole degrees in 32-bit floats; from 2^24 degrees
  // (about +-1.85e12 m) g - 1 == g and it would never end, and far south the arc of
  // one degree can round to 0 and be divided by: there the footpoint is NaN. Inside
  // that it ends, though from far north it walks down some 85000 degrees.
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float big = std::numeric_limits<float>::max();
  struct Case { float northing; bool found; };
  constexpr Case cases[] = {
      {-1e11f,    true},    // estimate already below the degree: no search, extrapolated
      {-1.85e12f, true},
      {-5.47394617e11f, false},  // estimate below the point, and that degree's arc rounds to 0
      {-1.86e12f, false},   // estimate beyond -2^24 degrees
      {-2.4e14f,  false},   // estimate beyond 32 bits too
      {-big,      false},
      { 1.85e12f, true},    // the longest search
      { 1.86e12f, false},
      { big,      false},
      { inf,      false},
      {-inf,      false},
      {std::numeric_limits<float>::quiet_NaN(), false},
  };
  for (const Case& c : cases) {
    float latitude = 0, longitude = 0;
    mapconv::geodesy::utm_to_geographic(k, 13, c.northing, 500000, latitude, longitude);
    if (c.found) {
      EXPECT_TRUE(std::isfinite(latitude)) << c.northing;
      EXPECT_EQ(bits(longitude), bits(105.0f)) << c.northing;  // x = 0: the meridian itself
    } else {
      EXPECT_TRUE(std::isnan(latitude) && std::isnan(longitude)) << c.northing;
    }
  }
}

TEST_F(UtmToGeographic, CentralMeridianWrapsInThirtyTwoBits) {
  // On the central meridian the longitude is 183 - 6 * zone itself, in wrapping 32-bit
  // arithmetic: 6 * (2^31 - 1) is -6, 6 * -2^31 is 0, 6 * 357913942 is -2147483644.
  struct Case { std::int32_t zone; float longitude; };
  constexpr Case cases[] = {
      {std::numeric_limits<std::int32_t>::max(), exact(189.0)},
      {std::numeric_limits<std::int32_t>::min(), exact(183.0)},
      {357913942,                                exact(-2147483520.0)},  // -2147483469, rounded
      {-1,                                       exact(189.0)},
  };
  for (const Case& c : cases) {
    float latitude = 0, longitude = 0;
    mapconv::geodesy::utm_to_geographic(k, c.zone, 4982733, 500000, latitude, longitude);
    EXPECT_EQ(bits(latitude), bits(45.0f)) << c.zone;
    EXPECT_EQ(bits(longitude), bits(c.longitude)) << c.zone;
  }
}

// The search over whole degrees one at a time, as the footpoint latitude defines it.
float footpoint_by_single_steps(const mapconv::geodesy::ProjectionConstants& k, float n) {
  float g = static_cast<float>(static_cast<std::int32_t>(static_cast<double>(n) / 110523 + 1)) - 1;
  float m = mapconv::geodesy::extended::meridian_arc(k, g);
  while (n < m) m = mapconv::geodesy::extended::meridian_arc(k, g -= 1);
  const float dm = mapconv::geodesy::extended::meridian_arc(k, g + 1) - m;
  const float phi_a = static_cast<float>((static_cast<mapconv::geodesy::Extended>(n) - m) / dm + g);
  const float m_a = mapconv::geodesy::extended::meridian_arc(k, phi_a);
  return static_cast<float>((static_cast<mapconv::geodesy::Extended>(n) - m_a) / dm + phi_a);
}

TEST_F(UtmToGeographic, FarNorthingsFindTheirDegreeInAFewSteps) {
  // Far north the estimate runs 0.5% ahead of the point, up to 10^5 degrees; the
  // search skips the degrees whose arc is surely above and lands on the same one.
  for (float n : {9997886.0f, 1e9f, 1e11f, 3.3333e11f, 1e12f, 1.8e12f, 1.85e12f}) {
    int arcs = 0;
    const float phi = mapconv::geodesy::extended::footpoint_latitude(k, n, &arcs);
    EXPECT_LE(arcs, 8) << n;
    EXPECT_EQ(bits(phi), bits(footpoint_by_single_steps(k, n))) << n;
  }
}

}  // namespace
