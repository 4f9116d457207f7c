// Verifies the fast geodesy against the extended evaluation, bit for bit, sign of zero
// included. Run by hand:
//
//   verify random [points] [threads]   points per direction (default 10^8) over the
//                                      accepted ranges and the whole fast domain
//   verify sweep [threads]             every float latitude with |phi| <= 92, both signs:
//                                      the arc, and the latitude-only steps of both
//                                      directions
//   verify plant STEP SCALE [points]   the same random comparison with STEP's bound
//                                      multiplied by SCALE: shows that mismatches appear
//
// Each run prints the counts, the mismatches, the fallbacks and the per-step table of
// the largest |y - ext| / 2b with the undecided tests.

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_arena.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "geodesy/extended.hpp"
#include "geodesy/fast.hpp"
#include "geodesy/fast_probe.hpp"
#include "geodesy/geodesy.hpp"
#include "sample_points.hpp"

namespace {

using geodesy::fast::Probe;
using geodesy::fast::Step;

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

using namespace geodesy_sample;

struct Tally {
  long points = 0, mismatches = 0, fallbacks = 0, planted_mismatches = 0;
  long kind_points[kinds] = {}, kind_fallbacks[kinds] = {};
  Probe probe;
  void join(const Tally& o) {
    points += o.points;
    mismatches += o.mismatches;
    fallbacks += o.fallbacks;
    planted_mismatches += o.planted_mismatches;
    for (int i = 0; i < kinds; ++i) {
      kind_points[i] += o.kind_points[i];
      kind_fallbacks[i] += o.kind_fallbacks[i];
    }
    probe.join(o.probe);
  }
  void count(Kind k, bool fallback) {
    ++kind_points[k];
    kind_fallbacks[k] += fallback;
    fallbacks += fallback;
  }
};

struct Plant {
  Step step = Step::count;
  double scale = 1;
};

template <class Visit>
Tally over(std::uint64_t count, Visit visit) {
  return tbb::parallel_reduce(
      tbb::blocked_range<std::uint64_t>(0, count, 1 << 14), Tally{},
      [&](const tbb::blocked_range<std::uint64_t>& range, Tally acc) {
        for (std::uint64_t i = range.begin(); i != range.end(); ++i) visit(acc, i);
        return acc;
      },
      [](Tally a, const Tally& b) {
        a.join(b);
        return a;
      });
}

void print_tally(const char* what, const Tally& t, bool planted) {
  std::printf("%s: %ld points, %ld mismatches, %ld fallbacks (%.3g)\n", what, t.points, t.mismatches,
              t.fallbacks, static_cast<double>(t.fallbacks) / static_cast<double>(t.points));
  for (int k = 0; k < kinds; ++k)
    if (t.kind_points[k] > 0)
      std::printf("  %-32s %11ld points, %8ld fallbacks (%.3g)\n", kind_names[k], t.kind_points[k],
                  t.kind_fallbacks[k], static_cast<double>(t.kind_fallbacks[k]) / static_cast<double>(t.kind_points[k]));
  if (planted) std::printf("  with the planted fault: %ld mismatches\n", t.planted_mismatches);
  t.probe.print(stdout);
}

void random_points(std::uint64_t count, Plant plant) {
  geodesy::ProjectionConstants k;
  geodesy::set_projection_constants(k);
  const auto& table = geodesy::fast::arc_table();
  const bool planted = plant.step != Step::count;

  const Tally forward = over(count, [&](Tally& acc, std::uint64_t i) {
    const ForwardInput in = forward_input(i);
    std::int32_t zone, zone_e;
    float northing, easting, northing_e, easting_e;
    geodesy::geographic_to_utm(k, in.latitude, in.longitude, zone, northing, easting);
    geodesy::extended::geographic_to_utm(k, in.latitude, in.longitude, zone_e, northing_e, easting_e);
    ++acc.points;
    acc.mismatches += zone != zone_e || bits(northing) != bits(northing_e) || bits(easting) != bits(easting_e);
    acc.probe.ok = true;
    acc.probe.planted = plant.step;
    acc.probe.planted_scale = plant.scale;
    const auto g = geodesy::fast::forward(acc.probe, in.latitude, in.longitude);
    acc.count(in.kind, !acc.probe.ok);
    if (planted && acc.probe.ok)
      acc.planted_mismatches += g.zone != zone_e || bits(g.northing) != bits(northing_e) ||
                                bits(g.easting) != bits(easting_e);
  });
  print_tally("geographic to U.T.M.", forward, planted);

  const Tally inverse = over(count, [&](Tally& acc, std::uint64_t i) {
    const InverseInput in = inverse_input(k, i);
    float latitude, longitude, latitude_e, longitude_e;
    geodesy::utm_to_geographic(k, in.zone, in.northing, in.easting, latitude, longitude);
    geodesy::extended::utm_to_geographic(k, in.zone, in.northing, in.easting, latitude_e, longitude_e);
    ++acc.points;
    acc.mismatches += bits(latitude) != bits(latitude_e) || bits(longitude) != bits(longitude_e);
    acc.probe.ok = true;
    acc.probe.planted = plant.step;
    acc.probe.planted_scale = plant.scale;
    const auto g = geodesy::fast::inverse(acc.probe, table, in.zone, in.northing, in.easting);
    acc.count(in.kind, !acc.probe.ok);
    if (planted && acc.probe.ok)
      acc.planted_mismatches += bits(g.latitude) != bits(latitude_e) || bits(g.longitude) != bits(longitude_e);
  });
  print_tally("U.T.M. to geographic", inverse, planted);
}

void sweep_latitudes() {
  geodesy::ProjectionConstants k;
  geodesy::set_projection_constants(k);
  const std::uint64_t per_sign = std::uint64_t{bits(92.0f)} + 1;
  // Index i: magnitude bits i / 2, sign i % 2.
  const auto latitude = [](std::uint64_t i) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(i >> 1) | (i & 1 ? 0x80000000u : 0));
  };
  const Tally arc = over(2 * per_sign, [&](Tally& acc, std::uint64_t i) {
    const float phi = latitude(i);
    ++acc.points;
    acc.mismatches += bits(geodesy::meridian_arc(k, phi)) != bits(geodesy::extended::meridian_arc(k, phi));
    acc.probe.ok = true;
    geodesy::fast::arc(acc.probe, phi);
    acc.fallbacks += !acc.probe.ok;
  });
  print_tally("meridian arc, every float |phi| <= 92", arc, false);

  // The steps of the latitude alone: a mismatch is a decided step whose float is not
  // the extended one (the table's wrong column).
  const Tally forward = over(2 * per_sign, [&](Tally& acc, std::uint64_t i) {
    ++acc.points;
    acc.probe.ok = true;
    geodesy::fast::forward_latitude_terms(acc.probe, latitude(i));
    acc.fallbacks += !acc.probe.ok;
  });
  print_tally("geographic to U.T.M., latitude steps, every float |phi| <= 92", forward, false);
  const Tally inverse = over(2 * per_sign, [&](Tally& acc, std::uint64_t i) {
    ++acc.points;
    acc.probe.ok = true;
    geodesy::fast::inverse_latitude_terms(acc.probe, latitude(i));
    acc.fallbacks += !acc.probe.ok;
  });
  print_tally("U.T.M. to geographic, footpoint-latitude steps, every float |phi'| <= 92", inverse, false);
}

Step step_named(const char* name) {
  for (int i = 0; i < static_cast<int>(Step::count); ++i)
    if (std::strcmp(geodesy::fast::step_names[i], name) == 0) return static_cast<Step>(i);
  std::fprintf(stderr, "no step named '%s'\n", name);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const auto start = std::chrono::steady_clock::now();
  const auto arg = [&](int i, const char* fallback) { return argc > i ? argv[i] : fallback; };
  if (mode == "random") {
    tbb::task_arena arena(std::atoi(arg(3, "8")));
    arena.execute([&] { random_points(std::strtoull(arg(2, "100000000"), nullptr, 10), {}); });
  } else if (mode == "sweep") {
    tbb::task_arena arena(std::atoi(arg(2, "8")));
    arena.execute([] { sweep_latitudes(); });
  } else if (mode == "plant" && argc > 3) {
    tbb::task_arena arena(8);
    arena.execute([&] {
      random_points(std::strtoull(arg(4, "10000000"), nullptr, 10), {step_named(argv[2]), std::atof(argv[3])});
    });
  } else {
    std::fprintf(stderr, "usage: verify random [points] [threads] | sweep [threads] | plant STEP SCALE [points]\n");
    return 2;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.0f s\n", took.count());
  return 0;
}
