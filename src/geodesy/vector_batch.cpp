// The span conversions, one Highway form per target. The vector form runs the fast
// evaluation's steps and bounds lane for lane; a lane whose test is undecided, or that
// lies outside the domain of the analysis, is redone alone by the extended path.

// Without fused multiply-adds the sine and cosine bounds do not hold, so the SSE forms
// are not built: those processors take the scalar loop of the baseline form.
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_SSE4)
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "geodesy/vector_batch.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

#include "geodesy/extended.hpp"
#include "geodesy/fast.hpp"
#include "geodesy/geodesy.hpp"
#include "geodesy/lane_group-inl.h"
#include "geodesy/vector_batch.hpp"

#if defined(HWY_DISABLE_BMI2_FMA)
#error "the vector geodesy needs Highway's MulAdd to be a fused multiply-add"
#endif

HWY_BEFORE_NAMESPACE();
namespace geodesy {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
#define MAPCONV_VECTOR_FORM 1
#else
#define MAPCONV_VECTOR_FORM 0
#endif

#if MAPCONV_VECTOR_FORM
// PROTOTYPE: own Taylor sine and cosine, crude bounds; replaced by the fast scalar
// evaluation's measured polynomials and constants once they land.
using lanes::Bool;
using lanes::Float;
using lanes::Real;

// Vectors a group: two chains in flight hide most of one chain's latency.
#ifndef MAPCONV_GROUPS
#define MAPCONV_GROUPS 2
#endif
constexpr int groups = MAPCONV_GROUPS;
using R = Real<groups>;
using B = Bool<groups>;
using F = Float<groups>;

constexpr double u = 0x1p-53;
constexpr double shrink = 1 - 0x1p-48;

constexpr float arc_per_degree = 111132.086f;
constexpr float arc_sin_2r = 16216.944f;
constexpr float arc_sin_4r = 17.209356f;
constexpr float arc_sin_6r = 0.022723f;
constexpr float arc_sin_8r = 3.2e-05f;

// The rounding test of a stored step: y in double with the bound b on its error.
// Decided when [y - 2b, y + 2b] lies inside the rounding cell of f = float(y), taking
// the smaller half spacing (toward zero) on both sides; b == 0 means y is exact.
struct Stored {
  F f;
  R value;  // f in double, for the steps that use it
};

HWY_INLINE Stored store(const R& y, const R& b, B& decided) {
  const F f = lanes::to_float(y);
  const R value = lanes::to_double(f);
  const R spacing = abs(value) - lanes::float_below_magnitude(f);
  decided &= (fma(b, 2.0, abs(y - value)) < spacing * (0.5 * shrink)) | (b == 0.0);
  return {f, value};
}

// Rounds an exact double to its float: the same rounding as the extended path's.
HWY_INLINE R store_exact(const R& y) { return lanes::to_double(lanes::to_float(y)); }

HWY_INLINE R checked(const R& y, const R& b, B& decided) { return store(y, b, decided).value; }

struct SinCos {
  R sin, cos;  // relative error below sincos_error each
};
constexpr double sincos_error = 4 * u;

HWY_INLINE SinCos sin_cos(const R& r) {
  const R a = abs(r);
  const B reflect = a > 0.7853981633974483;
  const R t = select(reflect, (1.5707963267948966 - a) + 6.123233995736766e-17, a);
  const R z = t * t;
  R ps = fma(z, 1.0 / 355687428096000.0, lanes::broadcast<groups>(-1.0 / 1307674368000.0));
  ps = fma(ps, z, 1.0 / 6227020800.0);
  ps = fma(ps, z, -1.0 / 39916800.0);
  ps = fma(ps, z, 1.0 / 362880.0);
  ps = fma(ps, z, -1.0 / 5040.0);
  ps = fma(ps, z, 1.0 / 120.0);
  ps = fma(ps, z, -1.0 / 6.0);
  const R sin_t = fma(t * z, ps, t);
  R pc = fma(z, -1.0 / 6402373705728000.0, lanes::broadcast<groups>(1.0 / 20922789888000.0));
  pc = fma(pc, z, -1.0 / 87178291200.0);
  pc = fma(pc, z, 1.0 / 479001600.0);
  pc = fma(pc, z, -1.0 / 3628800.0);
  pc = fma(pc, z, 1.0 / 40320.0);
  pc = fma(pc, z, -1.0 / 720.0);
  pc = fma(pc, z, 1.0 / 24.0);
  pc = fma(pc, z, -0.5);
  const R cos_t = fma(z, pc, 1.0);
  return {copysign(select(reflect, cos_t, sin_t), r), select(reflect, sin_t, cos_t)};
}

// The arc of latitude phi (degrees) whose radians r are stored, from the sine and
// cosine of r. Errors of the multiple-angle sines: their constants times u |r|.
HWY_INLINE R arc(const R& phi, const R& r, const SinCos& sc, double k0, B& decided) {
  const R s1 = sc.sin, c1 = sc.cos;
  const R sin2 = 2.0 * s1 * c1;
  const R cos2 = 1.0 - 2.0 * s1 * s1;
  const R sin4 = 2.0 * sin2 * cos2;
  const R cos4 = 1.0 - 2.0 * sin2 * sin2;
  const R sin6 = fma(sin4, cos2, cos4 * sin2);
  const R sin8 = 2.0 * sin4 * cos4;
  const R ur = u * abs(r);

  const R t1 = phi * double{arc_per_degree};  // two floats: exact
  const R t2 = sin2 * double{arc_sin_2r};
  const R t3 = t1 - t2;
  const R t4 = sin4 * double{arc_sin_4r};
  const R sd = t3 + t4;
  const R b_s = ur * (24.0 * arc_sin_2r + 100.0 * arc_sin_4r) + u * (abs(t2) + abs(t3) + abs(t4) + abs(sd));
  const R s = checked(sd, b_s, decided);

  const R t5 = sin6 * double{arc_sin_6r};
  const R t6 = s - t5;
  const R t7 = sin8 * double{arc_sin_8r};
  const R t8 = t6 + t7;
  const R md = t8 * k0;
  const R b_m = (ur * (250.0 * arc_sin_6r + 400.0 * arc_sin_8r) + u * (abs(t5) + abs(t6) + abs(t7) + abs(t8))) * k0 +
                u * abs(md);
  return checked(md, b_m, decided);
}

struct ForwardLanes {
  R zone;
  F northing, easting;
  B decided;
};

HWY_INLINE ForwardLanes forward_lanes(const ProjectionConstants& k, const R& phi, const R& lambda) {
  B decided = (abs(phi) <= 92.0) & (abs(lambda) <= 190.0);

  // The zone: float(z) truncated; decided when both ends of z's interval give it.
  const R zq = (186.0 - lambda) / 6.0;
  const R b_z = (4 * u) * abs(zq);
  const R zone = trunc(store_exact(zq + b_z));
  decided &= trunc(store_exact(zq - b_z)) == zone;
  const R lambda0 = 183.0 - 6.0 * zone;

  const R a = store_exact(360.0 + lambda);
  const R b = 360.0 + lambda0;
  const R p = store_exact((b - a) * 3600.0);

  const R phi_r = store_exact(phi * double{k.degrees_to_radians});
  const SinCos sc = sin_cos(phi_r);
  const R s = checked(sc.sin, sincos_error * abs(sc.sin), decided);
  const R c = checked(sc.cos, sincos_error * abs(sc.cos), decided);
  const R s2 = store_exact(s * s);
  const R c2 = store_exact(c * c);
  const R c4 = store_exact(c2 * c2);
  const R nu_d = double{k.semi_major_axis} / sqrt(1.0 - double{k.eccentricity_squared} * s2);
  const R nu = checked(nu_d, (2.5 * u) * nu_d, decided);
  const double k0 = k.scale_factor;
  const R m = arc(phi, phi_r, sc, k0, decided);

  const R n1_prod = double{k.sin_squared_one_second} * k0 * nu * s * c * p * p * 0.5;
  const R n1_d = n1_prod + m;
  const R n1 = checked(n1_d, u * (5.0 * abs(n1_prod) + abs(n1_d)), decided);
  const R x = p * double{k.sin_one_second};
  const R x2 = x * x;
  const R p4 = x2 * x2;
  const R t4_d = p4 * k0 * nu * c * c2 * s / 24.0;
  const R t4 = checked(t4_d, (9 * u) * abs(t4_d), decided);
  const R q = store_exact(double{k.second_eccentricity_squared} * c2);
  const R r = q * 2.0;
  const R f1 = r * r + q * 9.0;
  const R f2 = s2 / c2;
  const R f3 = f1 - f2;
  const R f_d = f3 + 5.0;
  const R f = checked(f_d, u * (abs(f1) + abs(f2) + abs(f3) + abs(f_d)), decided);
  const R northing_d = t4 * f + n1;
  const F northing = store(northing_d, u * abs(northing_d), decided).f;

  const R uq = store_exact(double{k.sin_one_second} * p);
  const R e2 = double{k.second_eccentricity_squared} * c4 + c2;
  const R e3 = e2 - s2;
  const R uu = uq * uq;
  const R e4 = e3 * uu;
  const R e5 = e4 + 6.0;
  const R err_e5 = u * ((abs(e2) + abs(e3)) * uu + abs(e4) + abs(e5));
  const R g5 = double{k.sin_one_second} * k0 * nu * c * p / 6.0;
  const R h = e5 * g5;
  const R easting_d = h + 500000.0;
  const R b_easting = err_e5 * abs(g5) + u * (5.0 * abs(h) + abs(easting_d));
  const F easting = store(easting_d, b_easting, decided).f;
  return {zone, northing, easting, decided};
}

// Whole groups from the spans; the last partial group goes through a padded copy.
void forward_vector(const ProjectionConstants& k, const float* latitudes, const float* longitudes,
                    std::int32_t* zones, float* northings, float* eastings, std::size_t count) {
  constexpr std::size_t width = groups * hn::MaxLanes(lanes::D());
  const std::size_t n = groups * hn::Lanes(lanes::D());
  const auto group = [&](const float* lat, const float* lon, std::int32_t* zone, float* northing,
                         float* easting) {
    const ForwardLanes out = forward_lanes(k, lanes::load<groups>(lat), lanes::load<groups>(lon));
    lanes::store_int32(out.zone, zone);
    lanes::store(out.northing, northing);
    lanes::store(out.easting, easting);
    return out.decided;
  };
  const auto redo = [&](const B& decided, std::size_t at, std::size_t valid) {
    if (lanes::all(decided)) return;
    for (std::size_t j = 0; j < valid; ++j) {
      const std::size_t i = at + j;
      if (!lanes::lane(decided, j))
        extended::geographic_to_utm(k, latitudes[i], longitudes[i], zones[i], northings[i], eastings[i]);
    }
  };
  std::size_t i = 0;
  for (; i + n <= count; i += n) {
    redo(group(latitudes + i, longitudes + i, zones + i, northings + i, eastings + i), i, n);
  }
  if (i == count) return;
  // Padding repeats the last point, which the domain guard lets through or not alike.
  const std::size_t rest = count - i;
  float lat[width], lon[width], northing[width], easting[width];
  std::int32_t zone[width];
  for (std::size_t j = 0; j < n; ++j) {
    lat[j] = latitudes[j < rest ? i + j : count - 1];
    lon[j] = longitudes[j < rest ? i + j : count - 1];
  }
  const B decided = group(lat, lon, zone, northing, easting);
  for (std::size_t j = 0; j < rest; ++j) {
    zones[i + j] = zone[j];
    northings[i + j] = northing[j];
    eastings[i + j] = easting[j];
  }
  redo(decided, i, rest);
}
#endif

void forward(const ProjectionConstants& k, const float* latitudes, const float* longitudes,
             std::int32_t* zones, float* northings, float* eastings, std::size_t count) {
#if MAPCONV_VECTOR_FORM
  forward_vector(k, latitudes, longitudes, zones, northings, eastings, count);
#else
  const bool standard = fast::is_standard(k);
  for (std::size_t i = 0; i < count; ++i) {
    fast::forward_point(k, standard, latitudes[i], longitudes[i], zones[i], northings[i], eastings[i]);
  }
#endif
}

void inverse(const ProjectionConstants& k, const std::int32_t* zones, const float* northings,
             const float* eastings, float* latitudes, float* longitudes, std::size_t count) {
  const bool standard = fast::is_standard(k);
  for (std::size_t i = 0; i < count; ++i) {
    fast::inverse_point(k, standard, zones[i], northings[i], eastings[i], latitudes[i], longitudes[i]);
  }
}

std::size_t doubles_per_vector() {
#if MAPCONV_VECTOR_FORM
  return hn::Lanes(lanes::D());
#else
  return 1;
#endif
}

#undef MAPCONV_VECTOR_FORM

}  // namespace HWY_NAMESPACE
}  // namespace geodesy
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace geodesy {

HWY_EXPORT(forward);
HWY_EXPORT(inverse);
HWY_EXPORT(doubles_per_vector);

void vector_geographic_to_utm(const ProjectionConstants& k, const float* latitudes,
                              const float* longitudes, std::int32_t* zones, float* northings,
                              float* eastings, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(forward)(k, latitudes, longitudes, zones, northings, eastings, count);
}

void vector_utm_to_geographic(const ProjectionConstants& k, const std::int32_t* zones,
                              const float* northings, const float* eastings, float* latitudes,
                              float* longitudes, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(inverse)(k, zones, northings, eastings, latitudes, longitudes, count);
}

std::vector<std::int64_t> vector_targets() { return hwy::SupportedAndGeneratedTargets(); }

std::size_t vector_lanes() { return HWY_DYNAMIC_DISPATCH(doubles_per_vector)(); }

}  // namespace geodesy
#endif  // HWY_ONCE
