// The extended evaluation in the portable type against the definition: the tabulated
// conversions on every machine, and where the x87 exists, random points of both
// directions and random latitudes of the arc, bit for bit.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "bits.hpp"
#include "tabulated.hpp"
#include "geodesy/extended.hpp"
#include "geodesy/geodesy.hpp"
#include "geodesy/sample_points.hpp"

namespace {

using mapconv::geodesy::SoftExtended;
using geodesy_test::bits;

using geodesy_sample::standard_constants;

TEST(PortableExtended, TabulatedConversions) {
  const auto& k = standard_constants();
  for (const auto& c : geodesy_test::tabulated_forward) {
    std::int32_t zone = -99;
    float northing = -1, easting = -1;
    mapconv::geodesy::extended::geographic_to_utm<SoftExtended>(k, c.latitude, c.longitude, zone, northing, easting);
    EXPECT_EQ(zone, c.zone) << c.latitude << ", " << c.longitude;
    EXPECT_EQ(bits(northing), bits(c.northing)) << c.latitude << ", " << c.longitude;
    EXPECT_EQ(bits(easting), bits(c.easting)) << c.latitude << ", " << c.longitude;
  }
  for (const auto& c : geodesy_test::tabulated_inverse) {
    float latitude = -1, longitude = -1;
    mapconv::geodesy::extended::utm_to_geographic<SoftExtended>(k, c.zone, c.northing, c.easting, latitude, longitude);
    EXPECT_EQ(bits(latitude), bits(c.latitude)) << c.zone << " " << c.northing << " " << c.easting;
    EXPECT_EQ(bits(longitude), bits(c.longitude)) << c.zone << " " << c.northing << " " << c.easting;
  }
  EXPECT_EQ(bits(mapconv::geodesy::extended::meridian_arc<SoftExtended>(k, 1)), bits(110523.09375f));
  EXPECT_EQ(bits(mapconv::geodesy::extended::meridian_arc<SoftExtended>(k, 90)), bits(9997887.0f));
}

#if MAPCONV_HAVE_X87
using mapconv::geodesy::X87;

// A few million points per direction in all, in shards that ctest runs side by side.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t points_per_shard = 20'000;
#else
constexpr std::uint64_t points_per_shard = 250'000;
#endif
constexpr int shards = 8;

class PortableRandomPoints : public ::testing::TestWithParam<int> {};

TEST_P(PortableRandomPoints, MatchTheX87BitForBit) {
  const auto& k = standard_constants();
  const std::uint64_t first = static_cast<std::uint64_t>(GetParam()) * points_per_shard;
  // The sample's draws, and beyond them any float at all, so that the huge and tiny
  // arguments of the sine, cosine and powers come up too.
  geodesy_sample::Draw any{first * 7 + 3};
  int mismatches = 0;
  for (std::uint64_t i = first; i < first + points_per_shard && mismatches < 10; ++i) {
    const auto f = geodesy_sample::forward_input(i);
    const float latitude = i % 4 == 3 ? std::bit_cast<float>(static_cast<std::uint32_t>(any.next())) : f.latitude;
    const float longitude = i % 8 == 7 ? std::bit_cast<float>(static_cast<std::uint32_t>(any.next())) : f.longitude;
    std::int32_t zone[2];
    float northing[2], easting[2];
    mapconv::geodesy::extended::geographic_to_utm<SoftExtended>(k, latitude, longitude, zone[0], northing[0], easting[0]);
    mapconv::geodesy::extended::geographic_to_utm<X87>(k, latitude, longitude, zone[1], northing[1], easting[1]);
    if (zone[0] != zone[1] || bits(northing[0]) != bits(northing[1]) || bits(easting[0]) != bits(easting[1])) {
      ++mismatches;
      ADD_FAILURE() << "forward " << latitude << ", " << longitude;
    }

    const auto g = geodesy_sample::inverse_input(k, i);
    const float n = i % 4 == 3 ? std::bit_cast<float>(static_cast<std::uint32_t>(any.next())) : g.northing;
    const float e = i % 8 == 7 ? std::bit_cast<float>(static_cast<std::uint32_t>(any.next())) : g.easting;
    float latitude_out[2], longitude_out[2];
    mapconv::geodesy::extended::utm_to_geographic<SoftExtended>(k, g.zone, n, e, latitude_out[0], longitude_out[0]);
    mapconv::geodesy::extended::utm_to_geographic<X87>(k, g.zone, n, e, latitude_out[1], longitude_out[1]);
    if (bits(latitude_out[0]) != bits(latitude_out[1]) || bits(longitude_out[0]) != bits(longitude_out[1])) {
      ++mismatches;
      ADD_FAILURE() << "inverse " << g.zone << " " << n << " " << e;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, PortableRandomPoints, ::testing::Range(0, shards));
#endif

}  // namespace
