// Verifies the extended evaluation in the portable type against the x87 one, bit for
// bit, sign of zero included. Run by hand on an x87 machine:
//
//   verify_portable random [points] [threads]   points per direction (default 10^8): the
//                                               sample of the fast geodesy's checks, and
//                                               one point in four of any float at all
//   verify_portable sweep [lo] [hi] [threads] [stride]
//                                               every float latitude with lo <= |phi| <= hi
//                                               (default 0 to 92; with a stride, every
//                                               stride-th float), both signs: the arc and
//                                               the latitude-only steps of both directions
//                                               (the sine and cosine of phi r, nu, the
//                                               footpoint's terms through easting 500000
//                                               and 600000)
//
// Each run prints the counts and the first mismatches.

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_arena.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "geodesy/extended.hpp"
#include "geodesy/geodesy.hpp"
#include "sample_points.hpp"

#if !MAPCONV_HAVE_X87
int main() {
  std::fprintf(stderr, "verify_portable compares with the x87: run it on x86\n");
  return 2;
}
#else

namespace {

using mapconv::geodesy::SoftExtended;
using mapconv::geodesy::X87;

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

struct Tally {
  long compared = 0, mismatches = 0;
  void join(const Tally& o) {
    compared += o.compared;
    mismatches += o.mismatches;
  }
};

std::mutex print_mutex;
void report(Tally& t, const char* what, float a, float b, float c) {
  ++t.mismatches;
  if (t.mismatches > 5) return;
  const std::lock_guard lock(print_mutex);
  std::printf("mismatch %s: %a %a %a\n", what, a, b, c);
}

template <class Visit>
Tally over(std::uint64_t count, Visit visit) {
  return tbb::parallel_reduce(
      tbb::blocked_range<std::uint64_t>(0, count, 4096), Tally{},
      [&](const tbb::blocked_range<std::uint64_t>& r, Tally t) {
        for (std::uint64_t i = r.begin(); i != r.end(); ++i) visit(i, t);
        return t;
      },
      [](Tally a, const Tally& b) {
        a.join(b);
        return a;
      });
}

float any_float(geodesy_sample::Draw& d) { return std::bit_cast<float>(static_cast<std::uint32_t>(d.next())); }

Tally random_points(const mapconv::geodesy::ProjectionConstants& k, std::uint64_t points) {
  return over(points, [&](std::uint64_t i, Tally& t) {
    geodesy_sample::Draw any{i * 7 + 3};
    const auto f = geodesy_sample::forward_input(i);
    const bool wild = i % 4 == 3;
    const float lat = wild ? any_float(any) : f.latitude, lon = wild ? any_float(any) : f.longitude;
    std::int32_t z[2];
    float n[2], e[2];
    mapconv::geodesy::extended::geographic_to_utm<SoftExtended>(k, lat, lon, z[0], n[0], e[0]);
    mapconv::geodesy::extended::geographic_to_utm<X87>(k, lat, lon, z[1], n[1], e[1]);
    ++t.compared;
    if (z[0] != z[1] || bits(n[0]) != bits(n[1]) || bits(e[0]) != bits(e[1])) report(t, "forward", lat, lon, 0);

    const auto g = geodesy_sample::inverse_input(k, i);
    const float gn = wild ? any_float(any) : g.northing, ge = wild ? any_float(any) : g.easting;
    float la[2], lo[2];
    mapconv::geodesy::extended::utm_to_geographic<SoftExtended>(k, g.zone, gn, ge, la[0], lo[0]);
    mapconv::geodesy::extended::utm_to_geographic<X87>(k, g.zone, gn, ge, la[1], lo[1]);
    ++t.compared;
    if (bits(la[0]) != bits(la[1]) || bits(lo[0]) != bits(lo[1])) {
      report(t, "inverse", static_cast<float>(g.zone), gn, ge);
    }
  });
}

// Everything that depends on the latitude alone, in both types: the arc, and a
// conversion on the central meridian and off it, which runs through the sine, cosine,
// nu and every term of the latitude (forward), and the footpoint's terms at phi
// (inverse, from phi's own arc as northing).
template <class X>
void latitude_steps(const mapconv::geodesy::ProjectionConstants& k, float phi, float out[7]) {
  std::int32_t zone;
  out[0] = mapconv::geodesy::extended::meridian_arc<X>(k, phi);
  mapconv::geodesy::extended::geographic_to_utm<X>(k, phi, 78, zone, out[1], out[2]);
  mapconv::geodesy::extended::utm_to_geographic<X>(k, 18, out[0], 600000, out[3], out[4]);
  mapconv::geodesy::extended::utm_to_geographic<X>(k, 18, out[0], 500000, out[5], out[6]);
}

Tally sweep(const mapconv::geodesy::ProjectionConstants& k, float lo, float hi, std::uint32_t stride) {
  const std::uint32_t first = bits(lo), last = bits(hi);
  return over(2 * (std::uint64_t{last - first} / stride + 1), [&](std::uint64_t i, Tally& t) {
    const auto pattern = static_cast<std::uint32_t>(first + i / 2 * stride) | (i % 2 ? 0x80000000u : 0);
    const float phi = std::bit_cast<float>(pattern);
    float soft[7], x87[7];
    latitude_steps<SoftExtended>(k, phi, soft);
    latitude_steps<X87>(k, phi, x87);
    ++t.compared;
    if (std::memcmp(soft, x87, sizeof soft) != 0) report(t, "latitude", phi, 0, 0);
  });
}

}  // namespace

int main(int argc, char** argv) {
  mapconv::geodesy::ProjectionConstants k;
  mapconv::geodesy::set_projection_constants(k);
  const char* mode = argc > 1 ? argv[1] : "";
  const auto started = std::chrono::steady_clock::now();
  Tally t;
  if (std::strcmp(mode, "random") == 0) {
    const std::uint64_t points = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100'000'000;
    tbb::task_arena arena(argc > 3 ? std::atoi(argv[3]) : tbb::task_arena::automatic);
    arena.execute([&] { t = random_points(k, points); });
    std::printf("random: %llu points per direction\n", static_cast<unsigned long long>(points));
  } else if (std::strcmp(mode, "sweep") == 0) {
    const float lo = argc > 2 ? std::strtof(argv[2], nullptr) : 0, hi = argc > 3 ? std::strtof(argv[3], nullptr) : 92;
    tbb::task_arena arena(argc > 4 ? std::atoi(argv[4]) : tbb::task_arena::automatic);
    const auto stride = static_cast<std::uint32_t>(argc > 5 ? std::strtoul(argv[5], nullptr, 10) : 1);
    arena.execute([&] { t = sweep(k, lo, hi, stride < 1 ? 1 : stride); });
    std::printf("sweep: every %u. float latitude with %g <= |phi| <= %g, both signs\n", stride, lo, hi);
  } else {
    std::fprintf(stderr, "usage: verify_portable random [points] [threads] | sweep [lo] [hi] [threads] [stride]\n");
    return 2;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("compared %ld, mismatches %ld, %.0f s\n", t.compared, t.mismatches, seconds);
  return t.mismatches == 0 ? 0 : 1;
}
#endif
