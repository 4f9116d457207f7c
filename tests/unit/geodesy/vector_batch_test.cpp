/*
 * Checks that the span conversions, forward and inverse, give the same bits as the one-point
 * extended routines. Point sets are built once, sent through a reference loop and through the
 * spans by the same two helpers, and compared bit by bit, so signed zeros and NaN count too. The
 * parameterised fixture repeats this for each target listed by vector_targets, pinning Highway to
 * one at a time. The random grid set starts with the reference forward results of the random
 * geographic set, so changing that set changes the inverse tests as well.
 */
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bits.hpp"
#include "geodesy/extended.hpp"
#include "geodesy/geodesy.hpp"
#include "geodesy/sample_points.hpp"
#include "geodesy/vector_batch.hpp"
#include "tabulated.hpp"

namespace {

using geodesy_test::bits;

using geodesy_sample::standard_constants;

// The definition every form must reproduce.
void reference_forward(float latitude, float longitude, std::int32_t& zone, float& northing,
                       float& easting) {
  mapconv::geodesy::extended::geographic_to_utm(standard_constants(), latitude, longitude, zone, northing, easting);
}

void reference_inverse(std::int32_t zone, float northing, float easting, float& latitude,
                       float& longitude) {
  mapconv::geodesy::extended::utm_to_geographic(standard_constants(), zone, northing, easting, latitude, longitude);
}

// Parallel columns where row i is one point. The length is read from the latitudes alone, so rows
// should go in through add or both columns be sized together.
struct Geographic {
  std::vector<float> latitudes, longitudes;
  void add(float latitude, float longitude) {
    latitudes.push_back(latitude);
    longitudes.push_back(longitude);
  }
  std::size_t size() const { return latitudes.size(); }
};

// The same layout for the other side; size looks at the zones only, so the three columns must keep
// one length.
struct Grid {
  std::vector<std::int32_t> zones;
  std::vector<float> northings, eastings;
  void add(std::int32_t zone, float northing, float easting) {
    zones.push_back(zone);
    northings.push_back(northing);
    eastings.push_back(easting);
  }
  std::size_t size() const { return zones.size(); }
};

// The outputs get their full length before convert runs, because the converters write by index or
// through spans and cannot grow a vector. The fill of -99, -1, -1 makes a row that was never
// written stand out from a converted one.
Grid forward_through(const Geographic& in, void (*convert)(const Geographic&, Grid&)) {
  Grid out;
  out.zones.assign(in.size(), -99);
  out.northings.assign(in.size(), -1);
  out.eastings.assign(in.size(), -1);
  convert(in, out);
  return out;
}

// The inverse counterpart, again with outputs sized and filled beforehand; in is left unchanged,
// so it can still be quoted in failure messages.
Geographic inverse_through(const Grid& in, void (*convert)(const Grid&, Geographic&)) {
  Geographic out;
  out.latitudes.assign(in.size(), -1);
  out.longitudes.assign(in.size(), -1);
  convert(in, out);
  return out;
}

void forward_reference(const Geographic& in, Grid& out) {
  for (std::size_t i = 0; i < in.size(); ++i)
    reference_forward(in.latitudes[i], in.longitudes[i], out.zones[i], out.northings[i], out.eastings[i]);
}

// Takes the same constants as the reference loop, so a difference between the two can only come
// from the conversion path.
void forward_spans(const Geographic& in, Grid& out) {
  mapconv::geodesy::geographic_to_utm(standard_constants(), in.latitudes, in.longitudes, out.zones, out.northings,
                             out.eastings);
}

void inverse_reference(const Grid& in, Geographic& out) {
  for (std::size_t i = 0; i < in.size(); ++i)
    reference_inverse(in.zones[i], in.northings[i], in.eastings[i], out.latitudes[i], out.longitudes[i]);
}

void inverse_spans(const Grid& in, Geographic& out) {
  mapconv::geodesy::utm_to_geographic(standard_constants(), in.zones, in.northings, in.eastings, out.latitudes,
                             out.longitudes);
}

// A float of random sign, exponent and significand with |v| <= limit: tiny values,
// exact zeros and the ends of the range come up, which uniform draws never give.
float random_bits(std::mt19937_64& rng, float limit) {
  // Non-negative floats sort in the same order as their bit patterns, so an integer from 0 to
  // bits(limit) is a float from 0 to limit. For 92 the top is 0x42B80000, while 1.0 is 0x3F800000,
  // so about 95% of the draws lie below 1. The limit must be finite and not negative.
  const std::uint32_t top = bits(limit);
  std::uniform_int_distribution<std::uint32_t> magnitude(0, top);
  const float v = std::bit_cast<float>(magnitude(rng));
  // The sign comes from a draw of its own, so a magnitude of 0 can come out as -0.0.
  return rng() & 1 ? -v : v;
}

// 262144 points. Each pass of the loop below adds four, so 65536 passes reach the count exactly.
constexpr std::size_t random_count = std::size_t{1} << 18;

// Points over the accepted ranges: uniform, bit patterns, and typed-looking
// decimals of five places.
const Geographic& random_geographic() {
  // Built on first use and then shared by the tests. The order in which the arguments of add are
  // evaluated is up to the compiler, so the points may differ between builds; that is harmless, as
  // expected values are computed from the same points.
  static const Geographic points = [] {
    std::mt19937_64 rng(20261223);
    std::uniform_real_distribution<float> lat(-92, 92), lon(-190, 190);
    std::uniform_int_distribution<int> lat_e5(-9000000, 9000000), lon_e5(-18000000, 18000000);
    Geographic p;
    while (p.size() < random_count) {
      p.add(lat(rng), lon(rng));
      p.add(random_bits(rng, 92), random_bits(rng, 190));
      // The division is done in double and rounded once to float: 4512345 becomes 45.12345 and
      // then the nearest float.
      p.add(static_cast<float>(lat_e5(rng) / 1e5), static_cast<float>(lon_e5(rng) / 1e5));
      p.add(random_bits(rng, 92), lon(rng));
    }
    return p;
  }();
  return points;
}

// Grid points: the forward results of the random points, uniform over wide
// ranges, and bit patterns; every zone the dialogue accepts.
const Grid& random_grid() {
  static const Grid points = [] {
    std::mt19937_64 rng(19661223);
    std::uniform_int_distribution<std::int32_t> zone(0, 61);
    std::uniform_real_distribution<float> northing(-1e7f, 1e7f), easting(-1e7f, 1e7f);
    std::uniform_real_distribution<float> near_northing(-1e7f, 9997886), near_easting(1e5f, 9e5f);
    Grid p = forward_through(random_geographic(), forward_reference);
    // Taken before the loop because p grows in it: 262144 forward results are followed by as many
    // drawn points, 524288 in all.
    const std::size_t forward_results = p.size();
    while (p.size() < 2 * forward_results) {
      p.add(zone(rng), northing(rng), easting(rng));
      p.add(zone(rng), near_northing(rng), near_easting(rng));
      p.add(zone(rng), random_bits(rng, 1e7f), random_bits(rng, 1e7f));
      p.add(zone(rng), near_northing(rng), random_bits(rng, 1e7f));
    }
    return p;
  }();
  return points;
}

// Inputs beyond the analysis (and beyond any sense), which the extended path takes.
const Geographic& outside_geographic() {
  static const Geographic points = [] {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float big = std::numeric_limits<float>::max();
    Geographic p;
    // 8 latitudes by 10 longitudes give 80 points. The longitude varies fastest, so the first 40
    // points pair nan, inf, -inf and big with each longitude. The ordinary 45 and 102 put sound
    // values beside the strange ones.
    for (float lat : {nan, inf, -inf, big, -100.0f, 92.5f, -0.0f, 45.0f}) {
      for (float lon : {nan, inf, -inf, -big, 1.2885e10f, 2.2e9f, -400.0f, 191.0f, -0.0f, 102.0f})
        p.add(lat, lon);
    }
    return p;
  }();
  return points;
}

const Grid& outside_grid() {
  static const Grid points = [] {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float big = std::numeric_limits<float>::max();
    Grid p;
    // 4 zones by 8 northings by 6 eastings give 192 points. Zone 13 lies within the 0 to 61 of the
    // random grid, the other three outside it.
    for (std::int32_t zone : {std::numeric_limits<std::int32_t>::min(), -1, 62, 13}) {
      for (float northing : {nan, -inf, big, -5.47394617e11f, -1e11f, 1.2e7f, -0.0f, 4982733.0f}) {
        for (float easting : {nan, inf, -big, 2e7f, -0.0f, 500000.0f}) p.add(zone, northing, easting);
      }
    }
    return p;
  }();
  return points;
}

// Each form the processor runs, pinned for the test; the parameter is a Highway target.
class VectorForm : public ::testing::TestWithParam<std::int64_t> {
 protected:
  // Restricts Highway's run-time dispatch to this one target, so the conversions called in the
  // test body take that form.
  void SetUp() override { hwy::SetSupportedTargetsForTest(GetParam()); }
  // 0 lifts the restriction; without it the pin would carry over into later tests in the same
  // process.
  void TearDown() override { hwy::SetSupportedTargetsForTest(0); }
};

// Compares bits because == would accept -0.0 for 0.0 and reject a NaN that matches. The loop runs
// over in.size(), so expected and got must be at least that long.
void expect_same_grid(const Grid& expected, const Grid& got, const Geographic& in) {
  std::size_t mismatches = 0;
  // Stops after 10 mismatches, since a broken form could otherwise print a message for each of
  // hundreds of thousands of points.
  for (std::size_t i = 0; i < in.size() && mismatches < 10; ++i) {
    if (got.zones[i] != expected.zones[i] || bits(got.northings[i]) != bits(expected.northings[i]) ||
        bits(got.eastings[i]) != bits(expected.eastings[i])) {
      ++mismatches;
      ADD_FAILURE() << "point " << i << ": latitude " << in.latitudes[i] << " longitude "
                    << in.longitudes[i] << " gives " << got.zones[i] << " " << got.northings[i]
                    << " " << got.eastings[i] << ", the extended path " << expected.zones[i] << " "
                    << expected.northings[i] << " " << expected.eastings[i];
    }
  }
}

void expect_same_geographic(const Geographic& expected, const Geographic& got, const Grid& in) {
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < in.size() && mismatches < 10; ++i) {
    if (bits(got.latitudes[i]) != bits(expected.latitudes[i]) ||
        bits(got.longitudes[i]) != bits(expected.longitudes[i])) {
      ++mismatches;
      ADD_FAILURE() << "point " << i << ": zone " << in.zones[i] << " northing " << in.northings[i]
                    << " easting " << in.eastings[i] << " gives " << got.latitudes[i] << " "
                    << got.longitudes[i] << ", the extended path " << expected.latitudes[i] << " "
                    << expected.longitudes[i];
    }
  }
}

TEST_P(VectorForm, RunsTheFormItIsPinnedTo) {
  // Otherwise every test here could pass on the scalar loop alone.
  const std::int64_t target = GetParam();
  // Lanes are counted in 64-bit units: 256 / 64 = 4 and 512 / 64 = 8, with 128 / 64 = 2 for the
  // remaining targets. The scalar and emulated 128-bit targets are expected to report 1.
  const std::size_t expected = target == HWY_AVX2 || target == HWY_WASM_EMU256 ? 4
                               : target == HWY_AVX3 || target == HWY_AVX3_DL ? 8
                               : target == HWY_SCALAR || target == HWY_EMU128 ? 1
                                                                             : 2;
  EXPECT_EQ(mapconv::geodesy::vector_lanes(), expected);
}

TEST_P(VectorForm, TabulatedConversions) {
  for (const auto& c : geodesy_test::tabulated_forward) {
    // Each table row is converted as a batch of one, so forms with more than one lane meet it as
    // an incomplete vector.
    Geographic in;
    in.add(c.latitude, c.longitude);
    const Grid out = forward_through(in, forward_spans);
    EXPECT_EQ(out.zones[0], c.zone) << c.latitude << ", " << c.longitude;
    EXPECT_EQ(bits(out.northings[0]), bits(c.northing)) << c.latitude << ", " << c.longitude;
    EXPECT_EQ(bits(out.eastings[0]), bits(c.easting)) << c.latitude << ", " << c.longitude;
  }
  for (const auto& c : geodesy_test::tabulated_inverse) {
    Grid in;
    in.add(c.zone, c.northing, c.easting);
    const Geographic out = inverse_through(in, inverse_spans);
    EXPECT_EQ(bits(out.latitudes[0]), bits(c.latitude)) << c.zone << " " << c.northing << " " << c.easting;
    EXPECT_EQ(bits(out.longitudes[0]), bits(c.longitude)) << c.zone << " " << c.northing << " " << c.easting;
  }
}

TEST_P(VectorForm, RandomPointsGiveTheExtendedBitsForward) {
  // Static, so the reference runs once for the whole suite and each later target compares against
  // the same result.
  static const Grid expected = forward_through(random_geographic(), forward_reference);
  expect_same_grid(expected, forward_through(random_geographic(), forward_spans), random_geographic());
}

TEST_P(VectorForm, RandomPointsGiveTheExtendedBitsInverse) {
  // Kept across targets for the same reason; this set is twice as large, 524288 points.
  static const Geographic expected = inverse_through(random_grid(), inverse_reference);
  expect_same_geographic(expected, inverse_through(random_grid(), inverse_spans), random_grid());
}

TEST_P(VectorForm, PointsBeyondTheAnalysisInEveryLaneAndTail) {
  // Every start offset and length up to a few vectors, so each point sits in each
  // lane, in whole vectors and in the partial one at the end.
  const Geographic& geo = outside_geographic();
  const Grid geo_expected = forward_through(geo, forward_reference);
  const Grid& grid = outside_grid();
  const Geographic grid_expected = inverse_through(grid, inverse_reference);
  // Point i sits at position i - start of its batch, so nine starts move it through up to eight
  // lanes. Length 0 is included and checks an empty batch. That makes 41 + 40 + ... + 33 = 333
  // batches in each direction.
  for (std::size_t start = 0; start < 9; ++start) {
    for (std::size_t length = 0; start + length <= 40; ++length) {
      // Failure messages number points within the slice, so the start is needed to find the row in
      // the full set.
      SCOPED_TRACE(testing::Message() << "start " << start << " length " << length);
      Geographic in;
      Grid expected;
      for (std::size_t i = start; i < start + length; ++i) {
        in.add(geo.latitudes[i], geo.longitudes[i]);
        // Expected rows are copied from one reference run over the whole set, which is valid
        // because that loop converts each row by itself.
        expected.add(geo_expected.zones[i], geo_expected.northings[i], geo_expected.eastings[i]);
      }
      expect_same_grid(expected, forward_through(in, forward_spans), in);
      Grid grid_in;
      Geographic grid_out;
      for (std::size_t i = start; i < start + length; ++i) {
        grid_in.add(grid.zones[i], grid.northings[i], grid.eastings[i]);
        grid_out.add(grid_expected.latitudes[i], grid_expected.longitudes[i]);
      }
      expect_same_geographic(grid_out, inverse_through(grid_in, inverse_spans), grid_in);
    }
  }
  // Whole sets too, where every kind of point meets every other in one vector.
  expect_same_grid(geo_expected, forward_through(geo, forward_spans), geo);
  // The sets hold 80 and 192 points, both multiples of 8, so these runs leave no partial vector.
  expect_same_geographic(grid_expected, inverse_through(grid, inverse_spans), grid);
}

TEST_P(VectorForm, ConvertsInPlace) {
  // The outputs written over the inputs: rows that are redone must still read their
  // inputs, so points beyond the analysis are mixed in.
  Geographic geo = outside_geographic();
  // The random points follow the 80 outside ones, giving 1080 rows.
  for (std::size_t i = 0; i < 1000; ++i)
    geo.add(random_geographic().latitudes[i], random_geographic().longitudes[i]);
  const Grid expected_grid = forward_through(geo, forward_reference);
  std::vector<std::int32_t> zones(geo.size());
  // lat and lon are copies that serve as input and output; geo keeps the original values for the
  // expected results and the messages.
  std::vector<float> lat = geo.latitudes, lon = geo.longitudes;
  // The latitude column ends up holding northings and the longitude column eastings. The zones are
  // integers and have a column of their own.
  mapconv::geodesy::geographic_to_utm(standard_constants(), lat, lon, zones, lat, lon);
  expect_same_grid(expected_grid, Grid{zones, lat, lon}, geo);

  Grid grid = outside_grid();
  for (std::size_t i = 0; i < 1000; ++i)
    grid.add(random_grid().zones[i], random_grid().northings[i], random_grid().eastings[i]);
  const Geographic expected_geo = inverse_through(grid, inverse_reference);
  std::vector<float> northing = grid.northings, easting = grid.eastings;
  // Here northings turn into latitudes and eastings into longitudes, while the zones are only
  // read.
  mapconv::geodesy::utm_to_geographic(standard_constants(), grid.zones, northing, easting, northing, easting);
  expect_same_geographic(expected_geo, Geographic{northing, easting}, grid);
}

// GoogleTest needs parameter names that are unique and made of letters, digits and underscores,
// which Highway's target names are.
std::string target_name(const testing::TestParamInfo<std::int64_t>& info) {
  return hwy::TargetName(info.param);
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, VectorForm, testing::ValuesIn(mapconv::geodesy::vector_targets()),
                         target_name);

}  // namespace
