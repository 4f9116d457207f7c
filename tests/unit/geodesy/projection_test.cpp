#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "bits.hpp"
#include "geodesy/geodesy.hpp"

namespace {

using mapconv::geodesy::ProjectionConstants;
using geodesy_test::bits;
using geodesy_test::exact;

TEST(ProjectionConstants, AllFieldsZeroUntilSet) {
  const ProjectionConstants k;
  std::uint32_t raw[12];
  static_assert(sizeof raw == sizeof k);
  std::memcpy(raw, &k, sizeof raw);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(raw[i], 0u) << "field " << i + 1;
}

TEST(ProjectionConstants, SetWritesEveryFieldsBitsInOrder) {
  // The bit patterns of the constants table, in record order.
  constexpr std::uint32_t expected[12] = {
      0x3C8EFA35,  // degrees_to_radians
      0x3BDDCB9E,  // eccentricity_squared
      0x36A2AD2E,  // sin_one_second
      0x4AC2A5BD,  // semi_major_axis
      0x00000000,  // spare
      0x43B40000,  // full_circle
      0x45610000,  // seconds_per_degree
      0x3F800000,  // one
      0x40C00000,  // zone_width
      0x3F7FE5C9,  // scale_factor
      0x3BDF4E8F,  // second_eccentricity_squared
      0x2DCEBF46,  // sin_squared_one_second
  };
  // Start from garbage, so a field the setter forgets (spare too) shows.
  ProjectionConstants k;
  std::memset(static_cast<void*>(&k), 0x5A, sizeof k);
  mapconv::geodesy::set_projection_constants(k);
  std::uint32_t raw[12];
  std::memcpy(raw, &k, sizeof raw);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(raw[i], expected[i]) << "field " << i + 1;
  EXPECT_EQ(bits(k.scale_factor), 0x3F7FE5C9u);  // names sit on the right fields
  EXPECT_EQ(bits(k.semi_major_axis), 0x4AC2A5BDu);
}

class MeridianArc : public ::testing::Test {
 protected:
  void SetUp() override { mapconv::geodesy::set_projection_constants(k); }
  ProjectionConstants k;
};

TEST_F(MeridianArc, TabulatedArcs) {
  // The meridian arc's worked values, metres times k0.
  struct Case { float latitude; float arc; };
  constexpr Case cases[] = {
      {  0.0f,               exact(0.0)},
      {  1.0f,               exact(110523.09375)},
      { 45.0f,               exact(4982733.0)},
      {-33.9f,               exact(-3750874.25)},
      { 89.99999f,           exact(9997886.0)},
      { 90.0f,               exact(9997887.0)},   // the pole: the U.T.M. dialogue's limit
  };
  for (const Case& c : cases)
    EXPECT_EQ(bits(mapconv::geodesy::meridian_arc(k, c.latitude)), bits(c.arc)) << "latitude " << c.latitude;
}

TEST_F(MeridianArc, IsExactlyOddOverASweepOfLatitudes) {
  // About 300000 latitudes spread over every exponent from 1e-45 to 90 degrees (from
  // the smallest subnormal: at 0 both signs give +0, which == accepts), and
  // a few whole-degree latitudes far beyond the pole, where the footpoint search goes.
  const std::uint32_t end = bits(90.0f);
  for (std::uint32_t b = 1; b <= end; b += 3571) {
    const float phi = std::bit_cast<float>(b);
    const float north = mapconv::geodesy::meridian_arc(k, phi);
    const float south = mapconv::geodesy::meridian_arc(k, -phi);
    ASSERT_EQ(bits(south), bits(-north)) << "latitude " << phi;
  }
  for (float phi = 91; phi < 2e7f; phi *= 1.7f) {
    const float whole = static_cast<float>(static_cast<std::int32_t>(phi));
    ASSERT_EQ(bits(mapconv::geodesy::meridian_arc(k, -whole)), bits(-mapconv::geodesy::meridian_arc(k, whole)))
        << "latitude " << whole;
  }
}

}  // namespace
