// The fast evaluation against the extended one it stands in for: random points bit for
// bit, the special inputs where exactness claims and signs of zero decide, every step's
// distance to its extended value against its bound, and that a bound made too small is
// caught.

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cfenv>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "bits.hpp"
#include "geodesy/extended.hpp"
#include "geodesy/fast.hpp"
#include "geodesy/fast_probe.hpp"
#include "geodesy/geodesy.hpp"
#include "geodesy/sample_points.hpp"
#include "geodesy/vector_batch.hpp"

namespace {

using mapconv::geodesy::fast::Probe;
using mapconv::geodesy::fast::Step;
using geodesy_test::bits;

// A few million points per direction in all, split in shards that ctest runs side by
// side. The sanitizer build draws fewer.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t points_per_shard = 100'000;
#else
constexpr std::uint64_t points_per_shard = 250'000;
#endif
constexpr int shards = 8;

mapconv::geodesy::ProjectionConstants standard() {
  mapconv::geodesy::ProjectionConstants k;
  mapconv::geodesy::set_projection_constants(k);
  return k;
}

void expect_forward_as_extended(const mapconv::geodesy::ProjectionConstants& k, float latitude, float longitude) {
  std::int32_t zone = -7, zone_e = -8;
  float northing = -7, easting = -7, northing_e = -8, easting_e = -8;
  mapconv::geodesy::geographic_to_utm(k, latitude, longitude, zone, northing, easting);
  mapconv::geodesy::extended::geographic_to_utm(k, latitude, longitude, zone_e, northing_e, easting_e);
  EXPECT_EQ(zone, zone_e) << latitude << ", " << longitude;
  EXPECT_EQ(bits(northing), bits(northing_e)) << latitude << ", " << longitude;
  EXPECT_EQ(bits(easting), bits(easting_e)) << latitude << ", " << longitude;
}

void expect_inverse_as_extended(const mapconv::geodesy::ProjectionConstants& k, std::int32_t zone, float northing,
                                float easting) {
  float latitude = -7, longitude = -7, latitude_e = -8, longitude_e = -8;
  mapconv::geodesy::utm_to_geographic(k, zone, northing, easting, latitude, longitude);
  mapconv::geodesy::extended::utm_to_geographic(k, zone, northing, easting, latitude_e, longitude_e);
  EXPECT_EQ(bits(latitude), bits(latitude_e)) << zone << " " << northing << " " << easting;
  EXPECT_EQ(bits(longitude), bits(longitude_e)) << zone << " " << northing << " " << easting;
}

class RandomPoints : public ::testing::TestWithParam<int> {};

TEST_P(RandomPoints, MatchTheExtendedEvaluationBitForBit) {
  const auto k = standard();
  const std::uint64_t first = static_cast<std::uint64_t>(GetParam()) * points_per_shard;
  long forward_wrong = 0, inverse_wrong = 0;
  for (std::uint64_t i = first; i < first + points_per_shard; ++i) {
    const auto f = geodesy_sample::forward_input(i);
    std::int32_t zone, zone_e;
    float n, e, n_e, e_e;
    mapconv::geodesy::geographic_to_utm(k, f.latitude, f.longitude, zone, n, e);
    mapconv::geodesy::extended::geographic_to_utm(k, f.latitude, f.longitude, zone_e, n_e, e_e);
    if (zone != zone_e || bits(n) != bits(n_e) || bits(e) != bits(e_e)) {
      if (++forward_wrong <= 5) ADD_FAILURE() << "forward " << f.latitude << ", " << f.longitude;
    }
    const auto g = geodesy_sample::inverse_input(k, i);
    float lat, lon, lat_e, lon_e;
    mapconv::geodesy::utm_to_geographic(k, g.zone, g.northing, g.easting, lat, lon);
    mapconv::geodesy::extended::utm_to_geographic(k, g.zone, g.northing, g.easting, lat_e, lon_e);
    if (bits(lat) != bits(lat_e) || bits(lon) != bits(lon_e)) {
      if (++inverse_wrong <= 5) ADD_FAILURE() << "inverse " << g.zone << " " << g.northing << " " << g.easting;
    }
  }
  EXPECT_EQ(forward_wrong, 0);
  EXPECT_EQ(inverse_wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomPoints, ::testing::Range(0, shards));

TEST(FastPath, SpecialInputsMatchTheExtendedEvaluation) {
  const auto k = standard();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float tiny = std::numeric_limits<float>::denorm_min();
  // Signs of zero, exact quotients on a float midpoint or an integer, 360 + lon on a
  // midpoint, longitudes too small to move 360, subnormal latitudes, the poles, the
  // edges of the fast domain and just past them (the extended evaluation's).
  struct Forward { float latitude, longitude; };
  constexpr Forward forward[] = {
      {0.0f, 0.0f}, {-0.0f, -0.0f}, {0.0f, 105.0f}, {-0.0f, 105.0f}, {-0.0f, 100.0f},
      {45.0f, 0x3p-19f},          // (186 - lon) / 6 = 31 - 2^-20, a float midpoint
      {45.0f, 1 + 0x1p-16f},      // 360 + lon = 361 + 2^-16, a float midpoint
      {45.0f, 102.0f}, {45.0f, -180.0f}, {45.0f, 180.0f},  // quotients on integers
      {45.0f, 0x1p-21f}, {45.0f, -0x1p-21f}, {45.0f, 0x1p-19f},
      {tiny, 100.0f}, {-tiny, 100.0f}, {1e-30f, 3.0f},
      {90.0f, 100.0f}, {-90.0f, 100.0f}, {92.0f, 190.0f}, {-92.0f, -190.0f},
      {92.00001f, 100.0f}, {45.0f, 190.00002f}, {45.0f, -190.00002f}, {nan, 100.0f}, {45.0f, nan},
  };
  for (const Forward& f : forward) expect_forward_as_extended(k, f.latitude, f.longitude);

  struct Inverse { std::int32_t zone; float northing, easting; };
  constexpr Inverse inverse[] = {
      {31, 0.0f, 500000.0f}, {31, -0.0f, 500000.0f}, {13, 0.0f, 400000.0f},
      {13, 4973535.0f, 500000.0f},   // 45 * 110523: the estimate sits on an integer
      {13, 110523.0f, 500000.0f}, {13, -110523.0f, 500000.0f}, {13, -221046.0f, 612345.0f},
      {13, 1e-30f, 500000.0f}, {13, -1e-30f, 500000.0f}, {13, -1e-10f, 500000.0f}, {13, -tiny, 500000.0f},
      {13, 4982733.0f, 500000.0f}, {13, 4982732.0f, 500000.0f},   // an arc of a whole degree and below
      {13, 5000000.0f, 500000.00003f}, {13, 5000000.0f, 499999.97f},
      {0, 1e7f, 1e7f}, {61, -1e7f, -1e7f}, {13, 9997886.0f, 501000.0f},
      {62, 5000000.0f, 500000.0f}, {-1, 5000000.0f, 500000.0f}, {13, 1.0001e7f, 500000.0f},
      {13, 5000000.0f, 1.0001e7f}, {13, nan, 500000.0f}, {13, 5000000.0f, nan},
  };
  for (const Inverse& g : inverse) expect_inverse_as_extended(k, g.zone, g.northing, g.easting);

  for (float latitude : {0.0f, -0.0f, tiny, -tiny, 45.0f, 90.0f, -90.0f, 92.0f, 92.00001f, nan})
    EXPECT_EQ(bits(mapconv::geodesy::meridian_arc(k, latitude)), bits(mapconv::geodesy::extended::meridian_arc(k, latitude)))
        << latitude;
}

TEST(FastPath, ARecordOtherThanTheStandardOneGoesToTheExtendedEvaluation) {
  auto k = standard();
  k.scale_factor = 0.9999f;
  EXPECT_FALSE(mapconv::geodesy::fast::is_standard(k));
  expect_forward_as_extended(k, 45.5f, 75.5f);
  expect_inverse_as_extended(k, 18, 5038400.5f, 460935.4375f);
  EXPECT_EQ(bits(mapconv::geodesy::meridian_arc(k, 45)), bits(mapconv::geodesy::extended::meridian_arc(k, 45)));
  std::int32_t zone;
  float northing, easting;
  mapconv::geodesy::geographic_to_utm(k, 45.5f, 75.5f, zone, northing, easting);
  EXPECT_NE(northing, 5038400.5f);  // the changed k0 is used, not the built-in one
}

// The floating-point mode of a caller built with -ffast-math (flush to zero,
// denormals are zero) or one that rounds another way, set for the life of the object.
class CallerMode {
 public:
  CallerMode([[maybe_unused]] bool flush, int rounding) : rounding_(std::fegetround()) {
    std::fesetround(rounding);
#if defined(__x86_64__) || defined(__i386__)
    csr_ = _mm_getcsr();
    if (flush) _mm_setcsr(csr_ | 0x8040);  // FTZ | DAZ
#elif defined(__aarch64__)
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr_));
    if (flush) __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr_ | (std::uint64_t{1} << 24)));  // FZ
#endif
    set_ = now();
  }
  ~CallerMode() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(csr_);
#elif defined(__aarch64__)
    __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr_));
#endif
    std::fesetround(rounding_);
  }
  // Whether the mode is still the one set: the library put it back.
  bool intact() const { return now() == set_; }

 private:
  // The controls, without the exception flags that computing raises.
  static std::uint64_t now() {
    std::uint64_t v = static_cast<std::uint64_t>(std::fegetround()) << 32;
#if defined(__x86_64__) || defined(__i386__)
    v |= _mm_getcsr() & ~0x3Fu;
    std::uint16_t cw;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    v |= std::uint64_t{cw} << 16;
#elif defined(__aarch64__)
    std::uint64_t fpcr;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    v |= fpcr & 0xFFFFFFFFu;
#endif
    return v;
  }
  int rounding_;
  std::uint64_t set_ = 0;
#if defined(__x86_64__) || defined(__i386__)
  unsigned csr_ = 0;
#elif defined(__aarch64__)
  std::uint64_t fpcr_ = 0;
#endif
};

// The bits of everything a caller sees of a set of points: single points, spans, arcs.
struct Results {
  std::vector<std::uint32_t> bits;
};

Results convert_all(const std::vector<float>& lat, const std::vector<float>& lon, const std::vector<std::int32_t>& zone,
                    const std::vector<float>& northing, const std::vector<float>& easting) {
  const auto k = standard();
  Results r;
  const std::size_t n = lat.size();
  std::vector<std::int32_t> zones(n);
  std::vector<float> a(n), b(n);
  mapconv::geodesy::geographic_to_utm(k, lat, lon, zones, a, b);
  for (std::size_t i = 0; i < n; ++i) {
    std::int32_t z;
    float north, east;
    mapconv::geodesy::geographic_to_utm(k, lat[i], lon[i], z, north, east);
    r.bits.insert(r.bits.end(), {static_cast<std::uint32_t>(z), bits(north), bits(east),
                                 static_cast<std::uint32_t>(zones[i]), bits(a[i]), bits(b[i]),
                                 bits(mapconv::geodesy::meridian_arc(k, lat[i]))});
  }
  mapconv::geodesy::utm_to_geographic(k, zone, northing, easting, a, b);
  for (std::size_t i = 0; i < n; ++i) {
    float latitude, longitude;
    mapconv::geodesy::utm_to_geographic(k, zone[i], northing[i], easting[i], latitude, longitude);
    r.bits.insert(r.bits.end(), {bits(latitude), bits(longitude), bits(a[i]), bits(b[i])});
  }
  return r;
}

TEST(FloatingPointMode, ACallerFlushingToZeroOrRoundingOtherwiseGetsTheSameBits) {
  // Tiny latitudes and tiny northings, where flushing subnormals changes the fast
  // path's bits, with some points the fast path leaves to the extended evaluation (a
  // latitude beyond 92 degrees, northings a picometre south of the equator), whose bits
  // a rounding mode of the x87 changes.
  std::mt19937_64 rng(1866);
  std::uniform_int_distribution<std::uint32_t> tiny_latitude(0, bits(1e-30f)), tiny_northing(0, bits(1e-3f));
  std::uniform_real_distribution<float> longitude(-180, 180), easting(100000, 900000);
  std::vector<float> lat, lon, northing, east;
  std::vector<std::int32_t> zone;
  for (int i = 0; i < 4000; ++i) {
    const float sign = i & 1 ? -1.0f : 1.0f;
    lat.push_back(i % 100 == 0 ? 95.0f : sign * std::bit_cast<float>(tiny_latitude(rng)));
    lon.push_back(longitude(rng));
    zone.push_back(static_cast<std::int32_t>(rng() % 60) + 1);
    northing.push_back(i % 100 == 1 ? -1e-12f : sign * std::bit_cast<float>(tiny_northing(rng)));
    east.push_back(easting(rng));
  }
  const Results expected = convert_all(lat, lon, zone, northing, east);
  for (bool flush : {true, false}) {
    for (int rounding : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
      if (!flush && rounding == FE_TONEAREST) continue;
      SCOPED_TRACE(testing::Message() << "flush to zero " << flush << ", rounding " << rounding);
      const CallerMode mode(flush, rounding);
      const Results got = convert_all(lat, lon, zone, northing, east);
      EXPECT_TRUE(mode.intact());
      std::size_t differ = 0;
      for (std::size_t i = 0; i < got.bits.size(); ++i) differ += got.bits[i] != expected.bits[i];
      EXPECT_EQ(differ, 0u);
    }
  }
}

// The probing kernel on every Highway target this processor runs, in the target's form
// of the multiply-add, as one double or through the lanes: the instrumented steps are
// the very code the conversions run.
struct Instantiation {
  std::int64_t target;
  bool lanes;
};

class Probed : public ::testing::TestWithParam<Instantiation> {
 protected:
  void SetUp() override { hwy::SetSupportedTargetsForTest(GetParam().target); }
  void TearDown() override { hwy::SetSupportedTargetsForTest(0); }

  // Every step of both directions over random points, through the instantiation.
  static Probe probe_random_points(std::uint64_t count, Step planted = Step::count, double scale = 1) {
    const auto k = standard();
    Probe probe;
    probe.planted = planted;
    probe.planted_scale = scale;
    std::vector<float> lat(count), lon(count), northing(count), easting(count);
    std::vector<std::int32_t> zone(count);
    for (std::uint64_t i = 0; i < count; ++i) {
      const auto f = geodesy_sample::forward_input(i);
      lat[i] = f.latitude;
      lon[i] = f.longitude;
      const auto g = geodesy_sample::inverse_input(k, i);
      zone[i] = g.zone;
      northing[i] = g.northing;
      easting[i] = g.easting;
    }
    std::vector<mapconv::geodesy::fast::Grid> grid(count);
    std::vector<mapconv::geodesy::fast::Geographic> geographic(count);
    auto decided = std::make_unique<bool[]>(count);
    if (GetParam().lanes) {
      mapconv::geodesy::fast::probe_forward_lanes(probe, lat.data(), lon.data(), count, grid.data(), decided.get());
      mapconv::geodesy::fast::probe_inverse_lanes(probe, zone.data(), northing.data(), easting.data(), count,
                                         geographic.data(), decided.get());
    } else {
      for (std::uint64_t i = 0; i < count; ++i) {
        mapconv::geodesy::fast::probe_forward(probe, lat[i], lon[i], grid[i]);
        mapconv::geodesy::fast::probe_inverse(probe, zone[i], northing[i], easting[i], geographic[i]);
      }
    }
    return probe;
  }

  // One inverse point through the instantiation: whether it was decided.
  static bool probe_inverse(Probe& probe, std::int32_t zone, float northing, float easting,
                            mapconv::geodesy::fast::Geographic& out) {
    if (!GetParam().lanes) return mapconv::geodesy::fast::probe_inverse(probe, zone, northing, easting, out);
    bool decided;
    mapconv::geodesy::fast::probe_inverse_lanes(probe, &zone, &northing, &easting, 1, &out, &decided);
    return decided;
  }
};

TEST_P(Probed, RunsInTheFormOfItsTarget) {
  // Highway's MulAdd fuses exactly where the target has a native fma.
  const std::int64_t t = GetParam().target;
  const bool fused = t == HWY_AVX2 || t == HWY_AVX3 || t == HWY_AVX3_DL || t == HWY_NEON;
  EXPECT_EQ(mapconv::geodesy::fast::fused_form(), fused);
}

TEST_P(Probed, EveryStepStaysWithinHalfItsInterval) {
  // The double value within half its interval of the extended one, and never a
  // decided step that stores another float.
  const Probe probe = probe_random_points(100'000);
  for (int i = 0; i < static_cast<int>(Step::count); ++i) {
    const auto& r = probe.steps[i];
    SCOPED_TRACE(mapconv::geodesy::fast::step_names[i]);
    EXPECT_GT(r.tests, 0);
    EXPECT_LT(r.worst_ratio, 1.0);
    EXPECT_EQ(r.wrong, 0);
  }
}

TEST_P(Probed, ABoundMadeTooSmallIsCaught) {
  // A sixteenth of the bound: the step's largest |y - ext| / 2b passes 1.
  for (Step s : {Step::arc_s, Step::sin, Step::nu, Step::northing, Step::easting, Step::phi_a, Step::latitude,
                 Step::d_lambda}) {
    const Probe probe = probe_random_points(20'000, s, 1.0 / 16);
    EXPECT_GT(probe.at(s).worst_ratio, 1.0) << mapconv::geodesy::fast::step_names[static_cast<int>(s)];
  }
  // And the bits. A picometre south of the equator phi a cancels to a few units of u
  // that no float can hold: its correct bound leaves the point to the extended
  // evaluation. Without it the wrong phi a is taken, phi' inherits it, and the latitude
  // comes out other than the extended one.
  const auto k = standard();
  for (float northing : {-1e-12f, -5e-12f, -2e-11f}) {
    float latitude_e, longitude_e;
    mapconv::geodesy::extended::utm_to_geographic(k, 13, northing, 500000, latitude_e, longitude_e);
    mapconv::geodesy::fast::Geographic g;
    Probe sound;
    EXPECT_FALSE(probe_inverse(sound, 13, northing, 500000, g)) << northing;
    Probe faulty;
    faulty.planted = Step::phi_a;
    faulty.planted_scale = 0;
    ASSERT_TRUE(probe_inverse(faulty, 13, northing, 500000, g)) << northing;
    EXPECT_NE(bits(g.latitude), bits(latitude_e)) << northing;
    EXPECT_GT(faulty.at(Step::phi_a).wrong, 0) << northing;
  }
}

std::vector<Instantiation> instantiations() {
  std::vector<Instantiation> v;
  for (std::int64_t target : mapconv::geodesy::vector_targets()) {
    v.push_back({target, false});
    v.push_back({target, true});
  }
  return v;
}

std::string instantiation_name(const testing::TestParamInfo<Instantiation>& info) {
  return std::string(hwy::TargetName(info.param.target)) + (info.param.lanes ? "_lanes" : "_double");
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, Probed, testing::ValuesIn(instantiations()), instantiation_name);

}  // namespace
