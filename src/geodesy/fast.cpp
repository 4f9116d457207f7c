// The public conversions: the fast evaluation where it applies and decides every
// rounding, the extended evaluation for the rest. The kernel is built once per
// Highway target, each in its target's form of the multiply-add, and the processor's
// best target is chosen at run time, for single points as for spans.

#include "geodesy/hwy_targets.hpp"
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each further target, so the path must
// lead back to this very file. Each pass compiles the code up to HWY_AFTER_NAMESPACE into another
// HWY_NAMESPACE.
#define HWY_TARGET_INCLUDE "geodesy/fast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "geodesy/arithmetic.hpp"
#include "geodesy/extended.hpp"
#include "geodesy/fast.hpp"
#include "geodesy/fast_kernel-inl.h"
#include "geodesy/fast_probe.hpp"
#include "geodesy/fp_mode.hpp"
#include "geodesy/lane_group-inl.h"

#ifdef MAPCONV_GEODESY_INSTRUMENTED
#include <cstdio>
#include <mutex>
#endif

#if !defined(MAPCONV_GEODESY_FAST_CPP_ONCE_) && defined(MAPCONV_GEODESY_INSTRUMENTED)
#define MAPCONV_GEODESY_FAST_CPP_ONCE_
namespace mapconv::geodesy::fast {
// Every conversion of the process goes through one probe per thread; at exit the
// probes are added up and the table goes to standard error.
struct Report {
  // Guards total, since several threads may end at once and each adds its own probe.
  std::mutex mutex;
  Probe total;
  ~Report() {
    std::fprintf(stderr, "fast geodesy, every step against its extended value:\n");
    total.print(stderr);
  }
};
inline Report& report() {
  // Built on the first call and destroyed at process exit, which is when the table is printed.
  static Report r;
  return r;
}
struct ThreadProbe {
  Probe probe;
  // Builds the Report before this probe is in use, so the destructor below finds it ready instead
  // of creating it while a thread is ending.
  ThreadProbe() { report(); }
  ~ThreadProbe() {
    const std::lock_guard lock(report().mutex);
    report().total.join(probe);
  }
};
inline Probe& thread_probe() {
  // One probe per thread lets the kernel record every step without a lock; the mutex is taken just
  // once, when the thread ends.
  thread_local ThreadProbe p;
  return p.probe;
}
}  // namespace mapconv::geodesy::fast
#endif

HWY_BEFORE_NAMESPACE();
namespace mapconv::geodesy {
namespace HWY_NAMESPACE {
namespace {

using Form = fast::TargetForm;

#ifdef MAPCONV_GEODESY_INSTRUMENTED
// Both trackers offer the same store, exact, truncate and require, so the kernel is unchanged.
// This one also evaluates each step in extended precision, which is much slower.
fast::Probing<Form, double> tracker() { return {mapconv::geodesy::fast::thread_probe()}; }
#else
fast::Decided<Form, double> tracker() { return {}; }
#endif

// The domain of the analysis (fast_kernel.hpp), checked before the kernel runs: the
// kernel refuses such points too, but the probe should only see points it applies to.
bool forward_applies(float latitude, float longitude) {
  // Written as <= on purpose: a comparison with NaN is false, so a NaN latitude or longitude fails
  // here and goes to the extended evaluation.
  return std::fabs(latitude) <= mapconv::geodesy::fast::latitude_limit && std::fabs(longitude) <= mapconv::geodesy::fast::longitude_limit;
}
bool inverse_applies(std::int32_t zone, float northing, float easting) {
  // The zone is tested as an integer, before it becomes a double. As in the forward test, a NaN
  // coordinate fails the comparisons.
  return zone >= mapconv::geodesy::fast::lowest_zone && zone <= mapconv::geodesy::fast::highest_zone &&
         std::fabs(northing) <= mapconv::geodesy::fast::grid_limit && std::fabs(easting) <= mapconv::geodesy::fast::grid_limit;
}

}  // namespace

// The caller passes standard in, so a record shared by many points has to be compared once, not
// once a point. The outputs are written by exactly one of the two evaluations.
void forward_point(const ProjectionConstants& k, bool standard, float latitude, float longitude,
                   std::int32_t& zone, float& northing, float& easting) {
  if (standard && forward_applies(latitude, longitude)) {
    auto t = tracker();
    const fast::Grid<double> g = fast::forward<Form>(t, double{latitude}, double{longitude});
    // ok holds only if every stored step was shown to round as its exact value does. One undecided
    // step is enough to discard the whole result, because later steps were computed from its
    // float.
    if (t.ok) {
      zone = static_cast<std::int32_t>(g.zone);
      // The tracker has already rounded these doubles to float values, so the casts change nothing
      // and add no second rounding.
      northing = static_cast<float>(g.northing);
      easting = static_cast<float>(g.easting);
      return;
    }
  }
  // Set only on this path: the kernel above needs plain double arithmetic, and the guard restores
  // the mode on return.
  const fp::ExtendedMode x87;
  extended::geographic_to_utm(k, latitude, longitude, zone, northing, easting);
}

void inverse_point(const ProjectionConstants& k, bool standard, std::int32_t zone, float northing,
                   float easting, float& latitude, float& longitude) {
  if (standard && inverse_applies(zone, northing, easting)) {
    auto t = tracker();
    // The table is asked for only after the domain test, so a process that converts no applicable
    // inverse point does not build it. A 32-bit zone converts to double exactly.
    const fast::Geographic<double> g =
        fast::inverse<Form>(t, mapconv::geodesy::fast::arc_table(), double(zone), double{northing}, double{easting});
    if (t.ok) {
      latitude = static_cast<float>(g.latitude);
      longitude = static_cast<float>(g.longitude);
      return;
    }
  }
  const fp::ExtendedMode x87;
  extended::utm_to_geographic(k, zone, northing, easting, latitude, longitude);
}

// Takes no standard flag, unlike the two conversions, and so tests the record itself. The cheap
// range test comes first and spares the record comparison for latitudes that go to the extended
// evaluation anyway.
float arc_point(const ProjectionConstants& k, float latitude) {
  if (std::fabs(latitude) <= mapconv::geodesy::fast::latitude_limit && mapconv::geodesy::fast::is_standard(k)) {
    auto t = tracker();
    const double m = fast::arc<Form>(t, double{latitude});
    if (t.ok) return static_cast<float>(m);
  }
  const fp::ExtendedMode x87;
  return extended::meridian_arc(k, latitude);
}

// ---- the probes ------------------------------------------------------------------------

bool probe_forward(mapconv::geodesy::fast::Probe& probe, float latitude, float longitude, mapconv::geodesy::fast::Grid& out) {
  fast::Probing<Form, double> t{probe};
  const fast::Grid<double> g = fast::forward<Form>(t, double{latitude}, double{longitude});
  // Written whether or not ok holds, so an undecided result can be compared too. The zone cast is
  // defined even then, as the kernel replaces a quotient of 1e6 or more in magnitude by 0 before
  // truncating.
  out = {static_cast<std::int32_t>(g.zone), static_cast<float>(g.northing), static_cast<float>(g.easting)};
  return t.ok;
}

bool probe_inverse(mapconv::geodesy::fast::Probe& probe, std::int32_t zone, float northing, float easting,
                   mapconv::geodesy::fast::Geographic& out) {
  fast::Probing<Form, double> t{probe};
  const fast::Geographic<double> g =
      fast::inverse<Form>(t, mapconv::geodesy::fast::arc_table(), double(zone), double{northing}, double{easting});
  out = {static_cast<float>(g.latitude), static_cast<float>(g.longitude)};
  return t.ok;
}

bool probe_arc(mapconv::geodesy::fast::Probe& probe, float latitude, float& arc) {
  fast::Probing<Form, double> t{probe};
  arc = static_cast<float>(fast::arc<Form>(t, double{latitude}));
  return t.ok;
}

bool probe_forward_latitude(mapconv::geodesy::fast::Probe& probe, float latitude) {
  fast::Probing<Form, double> t{probe};
  // The returned terms are dropped: the call is made for what it records in the probe and for ok.
  // Without a longitude, a sweep needs to run over the latitudes only.
  fast::forward_latitude_terms<Form>(t, double{latitude});
  return t.ok;
}

bool probe_inverse_latitude(mapconv::geodesy::fast::Probe& probe, float footpoint) {
  fast::Probing<Form, double> t{probe};
  // The same for the inverse: the footpoint is given directly, which skips the search and the arc
  // table.
  fast::inverse_latitude_terms<Form>(t, double{footpoint});
  return t.ok;
}

#if HWY_HAVE_FLOAT64
namespace {
namespace hn = hwy::HWY_NAMESPACE;
using R = lanes::Real<1>;
// An upper bound known at compile time, for array sizes. The loops use hn::Lanes, the count at run
// time, which may be smaller on targets with scalable vectors.
constexpr std::size_t max_lanes = hn::MaxLanes(lanes::D());

// A vector's worth of inputs from at, the last one repeated past the end.
template <class T>
struct Lanes {
  T data[max_lanes];
  Lanes(const T* from, std::size_t at, std::size_t count) {
    const std::size_t n = hn::Lanes(lanes::D());
    // With count 5 and 4 lanes, the second vector starts at 4 and reads elements 4, 4, 4, 4. count
    // must be at least 1, or count - 1 wraps around; the callers' loops, which run while at <
    // count, ensure it.
    for (std::size_t j = 0; j < n; ++j) data[j] = from[std::min(at + j, count - 1)];
  }
};
}  // namespace

void probe_forward_lanes(mapconv::geodesy::fast::Probe& probe, const float* latitudes, const float* longitudes,
                         std::size_t count, mapconv::geodesy::fast::Grid* out, bool* decided) {
  const std::size_t n = hn::Lanes(lanes::D());
  for (std::size_t at = 0; at < count; at += n) {
    const Lanes<float> lat(latitudes, at, count), lon(longitudes, at, count);
    // A fresh tracker for each vector, so that ok starts true in every lane and one vector's
    // undecided lanes do not mark the next.
    fast::Probing<Form, R> t{probe};
    const fast::Grid<R> g = fast::forward<Form>(t, lanes::load<1>(lat.data), lanes::load<1>(lon.data));
    // Stops at count, so the repeated lanes of the last vector are not written out. The probe has
    // still recorded them: the last point's steps count once for each lane it fills.
    for (std::size_t j = 0; j < n && at + j < count; ++j) {
      out[at + j] = {static_cast<std::int32_t>(lanes::lane(g.zone, j)), static_cast<float>(lanes::lane(g.northing, j)),
                     static_cast<float>(lanes::lane(g.easting, j))};
      decided[at + j] = lanes::lane(t.ok, j);
    }
  }
}

void probe_inverse_lanes(mapconv::geodesy::fast::Probe& probe, const std::int32_t* zones, const float* northings,
                         const float* eastings, std::size_t count, mapconv::geodesy::fast::Geographic* out, bool* decided) {
  const std::size_t n = hn::Lanes(lanes::D());
  for (std::size_t at = 0; at < count; at += n) {
    // The zones are padded as integers, and load widens them to the doubles the kernel works in.
    const Lanes<std::int32_t> zone(zones, at, count);
    const Lanes<float> northing(northings, at, count), easting(eastings, at, count);
    fast::Probing<Form, R> t{probe};
    const fast::Geographic<R> g = fast::inverse<Form>(t, mapconv::geodesy::fast::arc_table(), lanes::load<1>(zone.data),
                                                      lanes::load<1>(northing.data), lanes::load<1>(easting.data));
    for (std::size_t j = 0; j < n && at + j < count; ++j) {
      out[at + j] = {static_cast<float>(lanes::lane(g.latitude, j)), static_cast<float>(lanes::lane(g.longitude, j))};
      decided[at + j] = lanes::lane(t.ok, j);
    }
  }
}
#else
// No vectors of doubles: the lanes are single points.
void probe_forward_lanes(mapconv::geodesy::fast::Probe& probe, const float* latitudes, const float* longitudes,
                         std::size_t count, mapconv::geodesy::fast::Grid* out, bool* decided) {
  // The qualification is needed: Probe lives in the fast namespace, so argument-dependent lookup
  // would also find the dispatching probe_forward declared there, with the same parameters, and
  // the call would be ambiguous.
  for (std::size_t i = 0; i < count; ++i) decided[i] = HWY_NAMESPACE::probe_forward(probe, latitudes[i], longitudes[i], out[i]);
}

void probe_inverse_lanes(mapconv::geodesy::fast::Probe& probe, const std::int32_t* zones, const float* northings,
                         const float* eastings, std::size_t count, mapconv::geodesy::fast::Geographic* out, bool* decided) {
  for (std::size_t i = 0; i < count; ++i) decided[i] = HWY_NAMESPACE::probe_inverse(probe, zones[i], northings[i], eastings[i], out[i]);
}
#endif

// A constant within each target's build; it becomes informative through the dispatch, which picks
// the build to ask.
bool fused_form() { return Form::fused; }

}  // namespace HWY_NAMESPACE
}  // namespace mapconv::geodesy
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace mapconv::geodesy {
namespace fast {

// Each export makes a table of pointers to the function's per-target builds, so it has to come
// after all the target passes and be compiled once. A new per-target function needs its own line
// here before it can be dispatched.
HWY_EXPORT(forward_point);
HWY_EXPORT(inverse_point);
HWY_EXPORT(arc_point);
HWY_EXPORT(probe_forward);
HWY_EXPORT(probe_inverse);
HWY_EXPORT(probe_arc);
HWY_EXPORT(probe_forward_latitude);
HWY_EXPORT(probe_inverse_latitude);
HWY_EXPORT(probe_forward_lanes);
HWY_EXPORT(probe_inverse_lanes);
HWY_EXPORT(fused_form);

bool is_standard(const ProjectionConstants& k) {
  // Filled once, on the first call; the language makes that initialisation safe between threads.
  static const ProjectionConstants standard = [] {
    ProjectionConstants s;
    set_projection_constants(s);
    return s;
  }();
  // Compares bits, not values: a record with -0.0 in place of 0.0 counts as different. Such a
  // mismatch costs only speed, since the extended evaluation takes any record.
  return std::memcmp(&k, &standard, sizeof k) == 0;
}

ArcTable build_arc_table() {
  // Sets both modes itself, because the first use of the table may come from a caller in any mode,
  // and the entries must be the extended evaluation's own bits.
  const fp::StandardMode mode;
  const fp::ExtendedMode x87;
  ProjectionConstants k;
  set_projection_constants(k);
  ArcTable t;
  // Both ends are included, and the arc of degree g sits at index g - lowest. Every arc must be in
  // place before the next loop takes differences.
  for (int g = ArcTable::lowest; g <= ArcTable::highest; ++g)
    t.arc[g - ArcTable::lowest] = extended::meridian_arc(k, static_cast<float>(g));
  // One entry fewer than the arcs: entry i spans the degree from lowest + i to the next, so the
  // highest degree has an arc but no difference.
  for (int i = 0; i < ArcTable::highest - ArcTable::lowest; ++i) {
    // As the extended footpoint stores it: Dm = M1 - M0.
    t.dm[i] = store(ext(t.arc[i + 1]) - Stored{t.arc[i]});
    // Taken from the stored 32-bit difference, not the unrounded one, because that float is the
    // divisor in the extended footpoint. The kernel multiplies by this instead of dividing, and
    // its bounds allow for the rounding.
    t.inv_dm[i] = 1 / static_cast<double>(t.dm[i]);
  }
  return t;
}

void forward_point(const ProjectionConstants& k, bool standard, float latitude, float longitude,
                   std::int32_t& zone, float& northing, float& easting) {
  // Calls through the table built by HWY_EXPORT, at the entry for the best target this processor
  // supports.
  HWY_DYNAMIC_DISPATCH(forward_point)(k, standard, latitude, longitude, zone, northing, easting);
}

void inverse_point(const ProjectionConstants& k, bool standard, std::int32_t zone, float northing,
                   float easting, float& latitude, float& longitude) {
  HWY_DYNAMIC_DISPATCH(inverse_point)(k, standard, zone, northing, easting, latitude, longitude);
}

bool probe_forward(Probe& probe, float latitude, float longitude, Grid& out) {
  return HWY_DYNAMIC_DISPATCH(probe_forward)(probe, latitude, longitude, out);
}
bool probe_inverse(Probe& probe, std::int32_t zone, float northing, float easting, Geographic& out) {
  return HWY_DYNAMIC_DISPATCH(probe_inverse)(probe, zone, northing, easting, out);
}
bool probe_arc(Probe& probe, float latitude, float& arc) {
  return HWY_DYNAMIC_DISPATCH(probe_arc)(probe, latitude, arc);
}
bool probe_forward_latitude(Probe& probe, float latitude) {
  return HWY_DYNAMIC_DISPATCH(probe_forward_latitude)(probe, latitude);
}
bool probe_inverse_latitude(Probe& probe, float footpoint) {
  return HWY_DYNAMIC_DISPATCH(probe_inverse_latitude)(probe, footpoint);
}
void probe_forward_lanes(Probe& probe, const float* latitudes, const float* longitudes, std::size_t count,
                         Grid* out, bool* decided) {
  HWY_DYNAMIC_DISPATCH(probe_forward_lanes)(probe, latitudes, longitudes, count, out, decided);
}
void probe_inverse_lanes(Probe& probe, const std::int32_t* zones, const float* northings, const float* eastings,
                         std::size_t count, Geographic* out, bool* decided) {
  HWY_DYNAMIC_DISPATCH(probe_inverse_lanes)(probe, zones, northings, eastings, count, out, decided);
}
// Has to ask through the dispatch: this part is compiled once, so its own TargetForm need not be
// that of the target chosen at run time.
bool fused_form() { return HWY_DYNAMIC_DISPATCH(fused_form)(); }

namespace {
// Local to this file, with meridian_arc below as its caller; the two conversions are declared in
// fast.hpp for the span forms too.
float arc_point(const ProjectionConstants& k, float latitude) {
  return HWY_DYNAMIC_DISPATCH(arc_point)(k, latitude);
}
}  // namespace

}  // namespace fast

float meridian_arc(const ProjectionConstants& k, float latitude) {
  // Must come first and stay alive until the return: the error bounds assume standard double
  // arithmetic, and the extended fallback sets its own mode inside this one.
  const fp::StandardMode mode;
  return fast::arc_point(k, latitude);
}

void geographic_to_utm(const ProjectionConstants& k, float latitude, float longitude,
                       std::int32_t& zone, float& northing, float& easting) {
  const fp::StandardMode mode;
  // The record is compared again on each call, so the caller may change k between calls.
  fast::forward_point(k, fast::is_standard(k), latitude, longitude, zone, northing, easting);
}

void utm_to_geographic(const ProjectionConstants& k, std::int32_t zone, float northing,
                       float easting, float& latitude, float& longitude) {
  const fp::StandardMode mode;
  // Any other record, a zone or coordinate outside the domain, or an undecided rounding leads to
  // the extended evaluation, so the caller sees the same bits whichever path ran.
  fast::inverse_point(k, fast::is_standard(k), zone, northing, easting, latitude, longitude);
}

}  // namespace mapconv::geodesy
#endif  // HWY_ONCE
