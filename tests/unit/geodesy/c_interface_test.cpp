// <mapconv/geodesy.h> against the C++ functions: the same bits, and a status instead of
// a write for every argument the C++ forms would not accept.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bits.hpp"
#include "geodesy/geodesy.h"
#include "geodesy/geodesy.hpp"

namespace {

namespace g = mapconv::geodesy;
using geodesy_test::bits;

TEST(ReadyRecord, IsTheOneTheSetterWritesInCAndCxx) {
  g::ProjectionConstants set;
  g::set_projection_constants(set);
  // memcmp covers the whole record at once, so a field added later is compared without a change
  // here.
  EXPECT_EQ(std::memcmp(&set, &g::clarke1866(), sizeof set), 0);
  EXPECT_EQ(std::memcmp(&set, mapconv_clarke1866(), sizeof set), 0);
  EXPECT_EQ(&g::clarke1866(), &g::clarke1866());  // one record, not a copy per call
  mapconv_projection_constants c;
  // Zeroed first, so a field the C setter skipped would stay zero and differ from the C++ record
  // wherever that one is not zero.
  std::memset(&c, 0, sizeof c);
  ASSERT_EQ(mapconv_set_projection_constants(&c), MAPCONV_OK);
  EXPECT_EQ(std::memcmp(&set, &c, sizeof set), 0);
  // The comparisons above would also hold between records that are all zero; a nonzero scale
  // factor rules that out.
  EXPECT_NE(bits(g::clarke1866().scale_factor), 0u);
  // The function reports the version built into the library and the macro the one in the header,
  // so the two must be raised together.
  EXPECT_EQ(mapconv_geodesy_version(), MAPCONV_GEODESY_VERSION);
}

// Points of both hemispheres, both sides of 180 and far out, where the fast and the
// extended paths of the C++ functions are each taken.
const std::vector<float> latitudes = {45.5f, -33.9f, 0.0f, 89.99f, -90.0f, 40.0f, 1e9f, 52.0f};
// Paired by index with the latitudes, so both lists must keep the same length. The last two pairs
// are the far ones: latitude 1e9 with longitude 3, and latitude 52 with longitude -1e11.
const std::vector<float> longitudes = {75.5f, -18.4f, 180.0f, 0.0f, -180.0f, 105.0f, 3.0f, -1e11f};

// The C batch calls run once over all points, then each point is converted again by the C++
// functions and the single-point C calls, with the C++ result as the reference.
TEST(CInterface, GivesTheBitsOfTheCxxFunctions) {
  const std::size_t n = latitudes.size();
  const mapconv_projection_constants* k = mapconv_clarke1866();
  std::vector<std::int32_t> zones(n);
  std::vector<float> northings(n), eastings(n), lat(n), lon(n);
  // Every pointer is followed by its own length. ASSERT stops the test here, because after a
  // refusal the vectors would hold only their initial zeros.
  ASSERT_EQ(mapconv_geographic_to_utm_n(k, latitudes.data(), n, longitudes.data(), n,
                                        zones.data(), n, northings.data(), n, eastings.data(), n),
            MAPCONV_OK);
  ASSERT_EQ(mapconv_utm_to_geographic_n(k, zones.data(), n, northings.data(), n, eastings.data(),
                                        n, lat.data(), n, lon.data(), n),
            MAPCONV_OK);
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(testing::Message() << "point " << i);
    const g::Utm u = g::geographic_to_utm(g::clarke1866(), latitudes[i], longitudes[i]);
    EXPECT_EQ(zones[i], u.zone);
    EXPECT_EQ(bits(northings[i]), bits(u.northing));
    EXPECT_EQ(bits(eastings[i]), bits(u.easting));
    std::int32_t zone = 0;
    float northing = 0, easting = 0;
    ASSERT_EQ(mapconv_geographic_to_utm(k, latitudes[i], longitudes[i], &zone, &northing, &easting),
              MAPCONV_OK);
    EXPECT_EQ(zone, u.zone);
    EXPECT_EQ(bits(northing), bits(u.northing));
    // Starts from the C++ forward result, whose bits the batch outputs were just checked against,
    // so this is the reference for the C batch inverse too.
    const g::Geographic p = g::utm_to_geographic(g::clarke1866(), u.zone, u.northing, u.easting);
    EXPECT_EQ(bits(lat[i]), bits(p.latitude));
    EXPECT_EQ(bits(lon[i]), bits(p.longitude));
    float one_lat = 0, one_lon = 0;
    ASSERT_EQ(mapconv_utm_to_geographic(k, u.zone, u.northing, u.easting, &one_lat, &one_lon),
              MAPCONV_OK);
    EXPECT_EQ(bits(one_lat), bits(p.latitude));
    float arc = 0;
    ASSERT_EQ(mapconv_meridian_arc(k, latitudes[i], &arc), MAPCONV_OK);
    EXPECT_EQ(bits(arc), bits(g::meridian_arc(g::clarke1866(), latitudes[i])));
    std::int32_t degrees = 0, want_degrees = 0;
    float minutes = 0, want_minutes = 0;
    ASSERT_EQ(mapconv_degrees_to_degrees_minutes(latitudes[i], &degrees, &minutes), MAPCONV_OK);
    g::degrees_to_degrees_minutes(latitudes[i], want_degrees, want_minutes);
    EXPECT_EQ(degrees, want_degrees);
    EXPECT_EQ(bits(minutes), bits(want_minutes));
    // Feeds the split straight back: 45.5 gives 45 degrees and 30 minutes, which combine to 45.5
    // again. This call returns the value itself, not a status.
    EXPECT_EQ(bits(mapconv_degrees_minutes_to_degrees(degrees, minutes)),
              bits(g::degrees_minutes_to_degrees(degrees, minutes)));
  }
  // In place: the northings and eastings become the latitudes and longitudes.
  std::vector<float> in_place_n = northings, in_place_e = eastings;
  // An output may be the very same span as an input, with equal start and length. The partly
  // shifted spans in the next test are refused.
  ASSERT_EQ(mapconv_utm_to_geographic_n(k, zones.data(), n, in_place_n.data(), n,
                                        in_place_e.data(), n, in_place_n.data(), n,
                                        in_place_e.data(), n),
            MAPCONV_OK);
  // The separate-output results from above are the reference, so a value overwritten before it was
  // read would show here.
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(bits(in_place_n[i]), bits(lat[i])) << i;
    EXPECT_EQ(bits(in_place_e[i]), bits(lon[i])) << i;
  }
}

// Each refused call writes nothing: every output still holds its sentinel.
TEST(CInterface, RefusedArgumentsGiveAStatusAndWriteNothing) {
  const mapconv_projection_constants* k = mapconv_clarke1866();
  // Four elements although the calls use two, so that an output starting at in[1] still lies
  // inside the array.
  std::array<float, 4> in = {45.5f, 46.0f, 47.0f, 48.0f};
  std::array<float, 4> lon = {75.5f, 75.5f, 75.5f, 75.5f};
  // Room for two northings and two eastings side by side at out[0] and out[2], with the rest there
  // to reveal a write past them.
  std::array<float, 6> out;
  std::array<std::int32_t, 4> zones;
  // Holds only the arguments that vary. The longitudes and the northings' length stay fixed at two
  // valid elements in the loop below.
  struct Case {
    const char* what;
    const mapconv_projection_constants* k;
    const float* lat;
    std::size_t lat_n;
    std::int32_t* zones;
    std::size_t zones_n;
    float* northings;
    float* eastings;
    std::size_t eastings_n;
    mapconv_status status;
  };
  // Each case departs from a valid two-point call in one argument, so the status can be traced to
  // it. With northings at out[0] and eastings at out[1], both spans claim out[1]. Northings at
  // in[1] would overwrite the second latitude, in[1], as well as in[2].
  const Case cases[] = {
      {"null record", nullptr, in.data(), 2, zones.data(), 2, &out[0], &out[2], 2,
       MAPCONV_NULL_ARGUMENT},
      {"null span with points", k, nullptr, 2, zones.data(), 2, &out[0], &out[2], 2,
       MAPCONV_NULL_ARGUMENT},
      {"null output with points", k, in.data(), 2, nullptr, 2, &out[0], &out[2], 2,
       MAPCONV_NULL_ARGUMENT},
      {"one length differs", k, in.data(), 2, zones.data(), 2, &out[0], &out[2], 1,
       MAPCONV_LENGTH_MISMATCH},
      {"outputs overlap", k, in.data(), 2, zones.data(), 2, &out[0], &out[1], 2, MAPCONV_OVERLAP},
      {"output half over an input", k, in.data(), 2, zones.data(), 2, &in[1], &out[2], 2,
       MAPCONV_OVERLAP},
      {"zones written over the latitudes", k, in.data(), 2,
       reinterpret_cast<std::int32_t*>(in.data()), 2, &out[0], &out[2], 2, MAPCONV_OVERLAP},
  };
  // Two cases aim an output at the latitudes themselves, so the inputs need a copy to be compared
  // with after each call.
  const std::array<float, 4> original = in;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    out.fill(-7.0f);
    zones.fill(-7);
    EXPECT_EQ(mapconv_geographic_to_utm_n(c.k, c.lat, c.lat_n, lon.data(), 2, c.zones, c.zones_n,
                                          c.northings, 2, c.eastings, c.eastings_n),
              c.status);
    for (float v : out) EXPECT_EQ(v, -7.0f);
    for (std::int32_t z : zones) EXPECT_EQ(z, -7);
    EXPECT_EQ(std::memcmp(in.data(), original.data(), sizeof in), 0);
    EXPECT_STRNE(mapconv_status_text(c.status), mapconv_status_text(MAPCONV_OK));
  }
  // Empty spans may be null; the other direction checks the same way.
  EXPECT_EQ(mapconv_geographic_to_utm_n(k, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                        nullptr, 0),
            MAPCONV_OK);
  // Latitudes at out[0] and longitudes at out[1] share out[1], while all the lengths agree,
  // leaving the overlap as the only reason to refuse.
  EXPECT_EQ(mapconv_utm_to_geographic_n(k, zones.data(), 2, in.data(), 2, lon.data(), 2, &out[0], 2,
                                        &out[1], 2),
            MAPCONV_OVERLAP);
  // The outputs are now apart at out[0] and out[2], so the three northings against two of
  // everything else decide the status.
  EXPECT_EQ(mapconv_utm_to_geographic_n(k, zones.data(), 2, in.data(), 3, lon.data(), 2, &out[0], 2,
                                        &out[2], 2),
            MAPCONV_LENGTH_MISMATCH);
  // Shared by the calls below and checked once at the end, so a write by any of them is noticed.
  float f = -7;
  std::int32_t i = -7;
  // The null comes last, after two valid outputs, so all pointers have to be checked before the
  // zone or the northing is stored.
  EXPECT_EQ(mapconv_geographic_to_utm(k, 1, 2, &i, &f, nullptr), MAPCONV_NULL_ARGUMENT);
  EXPECT_EQ(mapconv_utm_to_geographic(nullptr, 18, 1, 2, &f, &f), MAPCONV_NULL_ARGUMENT);
  EXPECT_EQ(mapconv_meridian_arc(k, 1, nullptr), MAPCONV_NULL_ARGUMENT);
  EXPECT_EQ(mapconv_degrees_to_degrees_minutes(1, nullptr, &f), MAPCONV_NULL_ARGUMENT);
  EXPECT_EQ(mapconv_set_projection_constants(nullptr), MAPCONV_NULL_ARGUMENT);
  EXPECT_EQ(f, -7.0f);
  EXPECT_EQ(i, -7);
}

}  // namespace
