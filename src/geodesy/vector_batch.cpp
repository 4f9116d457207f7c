// The span conversions, one Highway form per target. The vector form runs the fast
// kernel on groups of lanes, in the target's form of the multiply-add; a lane whose
// test is undecided, or that lies outside the domain of the analysis, is redone alone
// by the extended path.

#include "geodesy/hwy_targets.hpp"
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "geodesy/vector_batch.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

#include "geodesy/extended.hpp"
#include "geodesy/fast.hpp"
#include "geodesy/fast_kernel-inl.h"
#include "geodesy/fp_mode.hpp"
#include "geodesy/geodesy.hpp"
#include "geodesy/lane_group-inl.h"
#include "geodesy/vector_batch.hpp"

HWY_BEFORE_NAMESPACE();
namespace mapconv::geodesy {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The targets of one double a vector, of vectors emulated or without vectors of
// doubles take the loop of single points instead.
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128 && HWY_HAVE_FLOAT64
#define MAPCONV_VECTOR_FORM 1
#else
#define MAPCONV_VECTOR_FORM 0
#endif

#if MAPCONV_VECTOR_FORM
using Form = fast::TargetForm;

// Vectors a group: independent chains in flight hide much of one chain's latency.
// Measured on AVX2 (Zen 3, GCC 12): forward 1, 2, 3 groups 26.4, 26.1, 25.4 ns a point,
// inverse 43.0, 38.0, 35.0 ns, and 4 groups spill too much (31, 49 ns).
constexpr int forward_groups = 2;
constexpr int inverse_groups = 3;

// A group's rows copied into full-width buffers, a partial group padded with its last
// row (which the domain guards treat as that row). The inputs are always copied: a row
// that is redone must be read as it was, and the outputs may be the inputs themselves.
template <class T, std::size_t W>
struct Rows {
  HWY_ALIGN T data[W];
  Rows(const T* from, std::size_t rows, std::size_t n) {
    for (std::size_t j = 0; j < n; ++j) data[j] = from[j < rows ? j : rows - 1];
  }
  Rows() = default;
  void copy_to(T* to, std::size_t rows) const {
    for (std::size_t j = 0; j < rows; ++j) to[j] = data[j];
  }
};

// Calls group(at, rows) for each whole group of the spans, then for the rest.
template <class Group>
void over_groups(std::size_t count, std::size_t n, Group group) {
  std::size_t i = 0;
  for (; i + n <= count; i += n) group(i, n);
  if (i < count) group(i, count - i);
}

void forward_vector(const ProjectionConstants& k, const float* latitudes, const float* longitudes,
                    std::int32_t* zones, float* northings, float* eastings, std::size_t count) {
  constexpr int G = forward_groups;
  constexpr std::size_t width = G * hn::MaxLanes(lanes::D());
  const std::size_t n = G * hn::Lanes(lanes::D());
  const auto kernel = [&](const float* lat, const float* lon, std::int32_t* zone, float* northing,
                          float* easting) {
    fast::Decided<Form, lanes::Real<G>> t{lanes::all_lanes<G>()};
    const fast::Grid<lanes::Real<G>> g = fast::forward<Form>(t, lanes::load<G>(lat), lanes::load<G>(lon));
    lanes::store_int32(g.zone, zone);
    lanes::store(lanes::to_float(g.northing), northing);
    lanes::store(lanes::to_float(g.easting), easting);
    return t.ok;
  };
  over_groups(count, n, [&](std::size_t at, std::size_t rows) {
    const Rows<float, width> lat(latitudes + at, rows, n), lon(longitudes + at, rows, n);
    const lanes::Bool<G> decided = [&] {
      if (rows == n) return kernel(lat.data, lon.data, zones + at, northings + at, eastings + at);
      Rows<std::int32_t, width> zone;
      Rows<float, width> northing, easting;
      const lanes::Bool<G> d = kernel(lat.data, lon.data, zone.data, northing.data, easting.data);
      zone.copy_to(zones + at, rows);
      northing.copy_to(northings + at, rows);
      easting.copy_to(eastings + at, rows);
      return d;
    }();
    if (lanes::all(decided)) return;
    const fp::ExtendedMode x87;
    for (std::size_t j = 0; j < rows; ++j) {
      if (!lanes::lane(decided, j))
        extended::geographic_to_utm(k, lat.data[j], lon.data[j], zones[at + j], northings[at + j], eastings[at + j]);
    }
  });
}

void inverse_vector(const ProjectionConstants& k, const std::int32_t* zones, const float* northings,
                    const float* eastings, float* latitudes, float* longitudes, std::size_t count) {
  constexpr int G = inverse_groups;
  constexpr std::size_t width = G * hn::MaxLanes(lanes::D());
  const std::size_t n = G * hn::Lanes(lanes::D());
  const fast::ArcTable& table = mapconv::geodesy::fast::arc_table();
  const auto kernel = [&](const std::int32_t* zone, const float* northing, const float* easting,
                          float* latitude, float* longitude) {
    fast::Decided<Form, lanes::Real<G>> t{lanes::all_lanes<G>()};
    const fast::Geographic<lanes::Real<G>> g = fast::inverse<Form>(
        t, table, lanes::load<G>(zone), lanes::load<G>(northing), lanes::load<G>(easting));
    lanes::store(lanes::to_float(g.latitude), latitude);
    lanes::store(lanes::to_float(g.longitude), longitude);
    return t.ok;
  };
  over_groups(count, n, [&](std::size_t at, std::size_t rows) {
    const Rows<std::int32_t, width> zone(zones + at, rows, n);
    const Rows<float, width> northing(northings + at, rows, n), easting(eastings + at, rows, n);
    const lanes::Bool<G> decided = [&] {
      if (rows == n) return kernel(zone.data, northing.data, easting.data, latitudes + at, longitudes + at);
      Rows<float, width> latitude, longitude;
      const lanes::Bool<G> d = kernel(zone.data, northing.data, easting.data, latitude.data, longitude.data);
      latitude.copy_to(latitudes + at, rows);
      longitude.copy_to(longitudes + at, rows);
      return d;
    }();
    if (lanes::all(decided)) return;
    const fp::ExtendedMode x87;
    for (std::size_t j = 0; j < rows; ++j) {
      if (!lanes::lane(decided, j))
        extended::utm_to_geographic(k, zone.data[j], northing.data[j], easting.data[j], latitudes[at + j],
                                    longitudes[at + j]);
    }
  });
}
#endif

void forward(const ProjectionConstants& k, const float* latitudes, const float* longitudes,
             std::int32_t* zones, float* northings, float* eastings, std::size_t count) {
  const bool standard = mapconv::geodesy::fast::is_standard(k);
#if MAPCONV_VECTOR_FORM
  if (standard) return forward_vector(k, latitudes, longitudes, zones, northings, eastings, count);
#endif
  for (std::size_t i = 0; i < count; ++i) {
    mapconv::geodesy::fast::forward_point(k, standard, latitudes[i], longitudes[i], zones[i], northings[i], eastings[i]);
  }
}

void inverse(const ProjectionConstants& k, const std::int32_t* zones, const float* northings,
             const float* eastings, float* latitudes, float* longitudes, std::size_t count) {
  const bool standard = mapconv::geodesy::fast::is_standard(k);
#if MAPCONV_VECTOR_FORM
  if (standard) return inverse_vector(k, zones, northings, eastings, latitudes, longitudes, count);
#endif
  for (std::size_t i = 0; i < count; ++i) {
    mapconv::geodesy::fast::inverse_point(k, standard, zones[i], northings[i], eastings[i], latitudes[i], longitudes[i]);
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
}  // namespace mapconv::geodesy
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace mapconv::geodesy {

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

}  // namespace mapconv::geodesy
#endif  // HWY_ONCE
