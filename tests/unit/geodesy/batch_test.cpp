/*
 * Checks the span overloads of the two conversions against the single-point overloads, and their
 * refusal of spans whose lengths disagree. Points go geographic to UTM and back, the inverse
 * taking the forward results as its input, so a forward mismatch also shows up in the way back.
 * The fixture fills one constants record before each test, which all calls then share.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "bits.hpp"
#include "geodesy/geodesy.hpp"

namespace {

using geodesy_test::bits;

class Batch : public ::testing::Test {
 protected:
  void SetUp() override { mapconv::geodesy::set_projection_constants(k); }
  mapconv::geodesy::ProjectionConstants k;
};

// The batch forms give, element by element, the bits of the single-point functions,
// across zones, hemispheres and the ends of the accepted ranges.
TEST_F(Batch, MatchesSinglePointBothWays) {
  const std::vector<float> latitudes = {40.0f, 45.5f, 0.5f, -33.9f, 52.0f, 89.99f, -90.0f, 0.0f};
  const std::vector<float> longitudes = {105.0f, 75.5f, 179.0f, -18.4f, -1.0f, 0.0f, 180.0f, -180.0f};
  const std::size_t n = latitudes.size();
  std::vector<std::int32_t> zones(n);
  std::vector<float> northings(n), eastings(n);
  // Each vector is passed as a span and index i is one point throughout, so the output vectors
  // must already have n elements.
  mapconv::geodesy::geographic_to_utm(k, latitudes, longitudes, zones, northings, eastings);
  std::vector<float> back_lat(n), back_lon(n);
  mapconv::geodesy::utm_to_geographic(k, zones, northings, eastings, back_lat, back_lon);
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(testing::Message() << "point " << i);
    std::int32_t zone = -1;
    float northing = -1, easting = -1, lat = -1, lon = -1;
    mapconv::geodesy::geographic_to_utm(k, latitudes[i], longitudes[i], zone, northing, easting);
    EXPECT_EQ(zones[i], zone);
    EXPECT_EQ(bits(northings[i]), bits(northing));
    EXPECT_EQ(bits(eastings[i]), bits(easting));
    // The inverse takes the single-point results. They were just compared with the batch ones, so
    // both inverses start from the same bits.
    mapconv::geodesy::utm_to_geographic(k, zone, northing, easting, lat, lon);
    EXPECT_EQ(bits(back_lat[i]), bits(lat));
    EXPECT_EQ(bits(back_lon[i]), bits(lon));
  }
}

TEST_F(Batch, SpansOfDifferentLengthsWriteNothing) {
  const std::array<float, 2> latitudes = {40.0f, 41.0f};
  // One longitude for two latitudes: the lengths must be compared before the first point is
  // stored, or zones[0] would lose its -7.
  const std::array<float, 1> longitudes = {105.0f};
  std::array<std::int32_t, 2> zones = {-7, -7};
  std::array<float, 2> northings = {-7, -7}, eastings = {-7, -7};
  EXPECT_THROW(mapconv::geodesy::geographic_to_utm(k, latitudes, longitudes, zones, northings, eastings),
               std::invalid_argument);
  EXPECT_EQ(zones[0], -7);
  std::array<float, 2> lat = {-7, -7}, lon = {-7, -7};
  // The one-element longitudes stand in for the eastings here; their values do not matter, since
  // the call throws on the length.
  EXPECT_THROW(mapconv::geodesy::utm_to_geographic(k, zones, northings, longitudes, lat, lon),
               std::invalid_argument);
  EXPECT_EQ(bits(lat[0]), bits(-7.0f));
}

}  // namespace
