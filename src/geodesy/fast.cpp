// The public conversions: the fast evaluation where it applies and decides every
// rounding, the extended evaluation for the rest.

#include "geodesy/fast.hpp"

#include <cstring>

#include "geodesy/arithmetic.hpp"
#include "geodesy/extended.hpp"

#ifdef MAPCONV_GEODESY_INSTRUMENTED
#include <cstdio>
#include <mutex>

#include "geodesy/fast_probe.hpp"
#endif

// The kernels are written with explicit fmas; a processor without them would make each
// one a library call, so the loops come in an FMA build and a plain one, picked at
// load time. Both give the same bits: fma is exactly rounded either way.
#if defined(__x86_64__) && !defined(MAPCONV_NO_CLONES)
#define MAPCONV_FMA_CLONES __attribute__((target_clones("fma", "default")))
#else
#define MAPCONV_FMA_CLONES
#endif

namespace geodesy {
namespace fast {
namespace {

#ifdef MAPCONV_GEODESY_INSTRUMENTED
// Every conversion of the process goes through one probe per thread; at exit the
// probes are added up and the table goes to standard error.
struct Report {
  std::mutex mutex;
  Probe total;
  ~Report() {
    std::fprintf(stderr, "fast geodesy, every step against its extended value:\n");
    total.print(stderr);
  }
};
Report& report() {
  static Report r;
  return r;
}
struct ThreadProbe {
  Probe probe;
  ThreadProbe() { report(); }
  ~ThreadProbe() {
    const std::lock_guard lock(report().mutex);
    report().total.join(probe);
  }
};
Probe& tracker() {
  thread_local ThreadProbe p;
  p.probe.ok = true;
  return p.probe;
}
#else
Decided tracker() { return {}; }
#endif

}  // namespace

bool is_standard(const ProjectionConstants& k) {
  static const ProjectionConstants standard = [] {
    ProjectionConstants s;
    set_projection_constants(s);
    return s;
  }();
  return std::memcmp(&k, &standard, sizeof k) == 0;
}

const ArcTable& arc_table() {
  static const ArcTable table = [] {
    ProjectionConstants k;
    set_projection_constants(k);
    ArcTable t;
    for (int g = ArcTable::lowest; g <= ArcTable::highest; ++g)
      t.arc[g - ArcTable::lowest] = extended::meridian_arc(k, static_cast<float>(g));
    for (int i = 0; i < ArcTable::highest - ArcTable::lowest; ++i) {
      // As the extended footpoint stores it: Dm = M1 - M0.
      t.dm[i] = store(ext(t.arc[i + 1]) - Stored{t.arc[i]});
      t.inv_dm[i] = 1 / static_cast<double>(t.dm[i]);
    }
    return t;
  }();
  return table;
}

MAPCONV_FMA_CLONES
void forward_point(const ProjectionConstants& k, bool standard, float latitude, float longitude,
                   std::int32_t& zone, float& northing, float& easting) {
  if (standard && forward_applies(latitude, longitude)) {
    auto&& t = tracker();
    const Grid g = forward(t, latitude, longitude);
    if (t.ok) {
      zone = g.zone;
      northing = g.northing;
      easting = g.easting;
      return;
    }
  }
  extended::geographic_to_utm(k, latitude, longitude, zone, northing, easting);
}

MAPCONV_FMA_CLONES
void inverse_point(const ProjectionConstants& k, bool standard, std::int32_t zone, float northing,
                   float easting, float& latitude, float& longitude) {
  if (standard && inverse_applies(zone, northing, easting)) {
    auto&& t = tracker();
    const Geographic g = inverse(t, arc_table(), zone, northing, easting);
    if (t.ok) {
      latitude = g.latitude;
      longitude = g.longitude;
      return;
    }
  }
  extended::utm_to_geographic(k, zone, northing, easting, latitude, longitude);
}

MAPCONV_FMA_CLONES
float arc_point(const ProjectionConstants& k, float latitude) {
  if (arc_applies(latitude) && is_standard(k)) {
    auto&& t = tracker();
    const float m = arc(t, latitude);
    if (t.ok) return m;
  }
  return extended::meridian_arc(k, latitude);
}

}  // namespace fast

float meridian_arc(const ProjectionConstants& k, float latitude) { return fast::arc_point(k, latitude); }

void geographic_to_utm(const ProjectionConstants& k, float latitude, float longitude,
                       std::int32_t& zone, float& northing, float& easting) {
  fast::forward_point(k, fast::is_standard(k), latitude, longitude, zone, northing, easting);
}

void utm_to_geographic(const ProjectionConstants& k, std::int32_t zone, float northing,
                       float easting, float& latitude, float& longitude) {
  fast::inverse_point(k, fast::is_standard(k), zone, northing, easting, latitude, longitude);
}

}  // namespace geodesy
