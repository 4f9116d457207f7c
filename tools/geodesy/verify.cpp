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
//   verify spans [points] [threads]    the span forms on every Highway target this
//                                      processor runs, on the random points of both
//                                      directions
//   verify spans-sweep [threads]       the same on every float latitude |phi| <= 92, both
//                                      signs, 3 degrees off the central meridian
//
// Each run prints the counts, the mismatches, the fallbacks and the per-step table of
// the largest |y - ext| / 2b with the undecided tests. The single-point runs take the
// processor's best Highway target and its form of the multiply-add; a last argument
// --target=NAME (SSE4, AVX2, ...) pins another.

#include <hwy/targets.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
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
#include <vector>

#include "geodesy/extended.hpp"
#include "geodesy/fast.hpp"
#include "geodesy/fast_probe.hpp"
#include "geodesy/geodesy.hpp"
#include "geodesy/vector_batch.hpp"
#include "sample_points.hpp"

namespace {

using mapconv::geodesy::fast::Probe;
using mapconv::geodesy::fast::Step;

// Comparing patterns tells -0 (0x80000000) from +0 (0), which float equality calls equal, and lets
// two NaNs with the same pattern match. For non-negative floats the pattern also rises with the
// value, so the sweeps below can use it as an index.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

using namespace geodesy_sample;

// The accumulator of one parallel reduction. A default-constructed Tally must be the identity of
// join, since TBB starts new partial sums from it, and a counter added here must be added in join
// too, or the counts of the joined parts are lost.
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
  // Leaves points to the caller. The sweeps never call this, so their kind_points stay zero and
  // print_tally leaves the rows by kind out.
  void count(Kind k, bool fallback) {
    ++kind_points[k];
    kind_fallbacks[k] += fallback;
    fallbacks += fallback;
  }
};

// Step::count is no real step and stands for no planted fault; a Plant made from empty braces
// therefore plants nothing.
struct Plant {
  Step step = Step::count;
  double scale = 1;
};

// Calls visit(acc, i) once for every i below count, in no fixed order and from several threads. A
// visit must therefore derive its input from i alone and write only to acc; anything it captures
// by reference has to be read-only.
template <class Visit>
Tally over(std::uint64_t count, Visit visit) {
  return tbb::parallel_reduce(
      tbb::blocked_range<std::uint64_t>(0, count, 1 << 14), Tally{},
      [&](const tbb::blocked_range<std::uint64_t>& range, Tally acc) {
        // acc may already hold the sums of earlier ranges, so a visit adds to it and never assumes
        // a fresh Tally.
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

// Each point is evaluated three times: by the public function, by the extended one as the
// reference, and by the probe, which records the steps and says whether the fast evaluation
// decided. Mismatches come from the first two, fallbacks from the third.
void random_points(std::uint64_t count, Plant plant) {
  mapconv::geodesy::ProjectionConstants k;
  mapconv::geodesy::set_projection_constants(k);
  const bool planted = plant.step != Step::count;

  const Tally forward = over(count, [&](Tally& acc, std::uint64_t i) {
    const ForwardInput in = forward_input(i);
    std::int32_t zone, zone_e;
    float northing, easting, northing_e, easting_e;
    mapconv::geodesy::geographic_to_utm(k, in.latitude, in.longitude, zone, northing, easting);
    mapconv::geodesy::extended::geographic_to_utm(k, in.latitude, in.longitude, zone_e, northing_e, easting_e);
    ++acc.points;
    // The planted scale reaches the probe only, so this count judges the public function unaltered
    // even in a plant run.
    acc.mismatches += zone != zone_e || bits(northing) != bits(northing_e) || bits(easting) != bits(easting_e);
    // Set again at each point because the reduction starts its partial tallies from an empty
    // Tally, which carries no plant; setting it once outside the loop would miss them.
    acc.probe.planted = plant.step;
    acc.probe.planted_scale = plant.scale;
    mapconv::geodesy::fast::Grid g;
    const bool decided = mapconv::geodesy::fast::probe_forward(acc.probe, in.latitude, in.longitude, g);
    acc.count(in.kind, !decided);
    // An undecided result already counts as a fallback and its g is not compared. What counts here
    // is a result the probe accepted although it differs from the extended one, the error a bound
    // scaled too small lets through.
    if (planted && decided)
      acc.planted_mismatches += g.zone != zone_e || bits(g.northing) != bits(northing_e) ||
                                bits(g.easting) != bits(easting_e);
  });
  print_tally("geographic to U.T.M.", forward, planted);

  const Tally inverse = over(count, [&](Tally& acc, std::uint64_t i) {
    const InverseInput in = inverse_input(k, i);
    float latitude, longitude, latitude_e, longitude_e;
    mapconv::geodesy::utm_to_geographic(k, in.zone, in.northing, in.easting, latitude, longitude);
    mapconv::geodesy::extended::utm_to_geographic(k, in.zone, in.northing, in.easting, latitude_e, longitude_e);
    ++acc.points;
    acc.mismatches += bits(latitude) != bits(latitude_e) || bits(longitude) != bits(longitude_e);
    acc.probe.planted = plant.step;
    acc.probe.planted_scale = plant.scale;
    mapconv::geodesy::fast::Geographic g;
    // As in the forward direction, g is looked at only when the probe decided and a fault is
    // planted.
    const bool decided = mapconv::geodesy::fast::probe_inverse(acc.probe, in.zone, in.northing, in.easting, g);
    acc.count(in.kind, !decided);
    if (planted && decided)
      acc.planted_mismatches += bits(g.latitude) != bits(latitude_e) || bits(g.longitude) != bits(longitude_e);
  });
  print_tally("U.T.M. to geographic", inverse, planted);
}

void sweep_latitudes() {
  mapconv::geodesy::ProjectionConstants k;
  mapconv::geodesy::set_projection_constants(k);
  // 92.0f has the pattern 0x42B80000, so each sign has 1,119,354,881 floats from zero to 92, both
  // ends included; the 1 added is for zero.
  const std::uint64_t per_sign = std::uint64_t{bits(92.0f)} + 1;
  // Index i: magnitude bits i / 2, sign i % 2.
  const auto latitude = [](std::uint64_t i) {
    // Index 0 gives +0, 1 gives -0, 2 the smallest subnormal and 3 its negative; the last index, 2
    // * per_sign - 1, gives -92.
    return std::bit_cast<float>(static_cast<std::uint32_t>(i >> 1) | (i & 1 ? 0x80000000u : 0));
  };
  const Tally arc = over(2 * per_sign, [&](Tally& acc, std::uint64_t i) {
    const float phi = latitude(i);
    ++acc.points;
    acc.mismatches += bits(mapconv::geodesy::meridian_arc(k, phi)) != bits(mapconv::geodesy::extended::meridian_arc(k, phi));
    float m;
    // m is discarded: the value was compared on the line above, and the probe is called for its
    // verdict and for the step records it leaves in acc.probe.
    acc.fallbacks += !mapconv::geodesy::fast::probe_arc(acc.probe, phi, m);
  });
  print_tally("meridian arc, every float |phi| <= 92", arc, false);

  // The steps of the latitude alone: a mismatch is a decided step whose float is not
  // the extended one (the table's wrong column).
  const auto latitude_steps = [&](const char* what, auto steps) {
    // steps returns whether the probe decided this latitude, and a latitude counts as one fallback
    // however many of its steps were undecided. The visit leaves mismatches at zero.
    Tally tally = over(2 * per_sign, [&](Tally& acc, std::uint64_t i) {
      ++acc.points;
      acc.fallbacks += !steps(acc.probe, latitude(i));
    });
    // Filled in after the reduction, from the joined probe. The sum is over steps, so a latitude
    // wrong in two steps counts twice, unlike in the other runs, where a point counts once.
    for (const auto& step : tally.probe.steps) tally.mismatches += step.wrong;
    print_tally(what, tally, false);
  };
  latitude_steps("geographic to U.T.M., latitude steps, every float |phi| <= 92",
                 [](Probe& p, float phi) { return mapconv::geodesy::fast::probe_forward_latitude(p, phi); });
  latitude_steps("U.T.M. to geographic, footpoint-latitude steps, every float |phi'| <= 92",
                 [](Probe& p, float phi) { return mapconv::geodesy::fast::probe_inverse_latitude(p, phi); });
}

// The span forms against the extended evaluation, chunk by chunk: the inputs and the
// extended results once, then each target's spans over the same chunk. The target is
// chosen for the whole process, so the targets take turns.
struct SpanTally {
  long points = 0, mismatches = 0;
};

// make(first, n) builds the input columns of n points starting at index first; their extended()
// gives the reference columns, whose blank() gives output of the same length. convert(in, out, at,
// n) fills one stretch of the output, and differs compares one row.
template <class Make, class Convert, class Differs>
void spans_against_extended(const char* what, std::uint64_t count, Make make, Convert convert,
                            Differs differs) {
  const std::vector<std::int64_t> targets = mapconv::geodesy::vector_targets();
  std::vector<SpanTally> tallies(targets.size());
  // Chunks keep the memory bounded whatever the count: 10^8 points take 96 chunks, the last of
  // 385,280 points. block is the grain, the size above which TBB may split a range among threads;
  // the spans handed to convert vary in length.
  constexpr std::uint64_t chunk = 1 << 20, block = 1 << 12;
  for (std::uint64_t first = 0; first < count; first += chunk) {
    const std::size_t n = static_cast<std::size_t>(std::min(chunk, count - first));
    auto in = make(first, n);
    auto expected = in.extended();
    for (std::size_t t = 0; t < targets.size(); ++t) {
      // Must come before the parallel loop and be undone after it, since worker threads read the
      // same process-wide choice. The 0 below lifts the restriction, so the next target starts
      // from the processor's full set.
      hwy::SetSupportedTargetsForTest(targets[t]);
      // New zero-filled columns for each target, so that an element a target failed to write
      // cannot pass on the strength of the previous target's result.
      auto got = expected.blank();
      tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, block), [&](const auto& r) {
        convert(in, got, r.begin(), r.end() - r.begin());
      });
      hwy::SetSupportedTargetsForTest(0);
      tallies[t].points += static_cast<long>(n);
      // Runs on the calling thread once the parallel loop has ended, so the tallies need no
      // locking.
      for (std::size_t i = 0; i < n; ++i) tallies[t].mismatches += differs(expected, got, i);
    }
  }
  for (std::size_t t = 0; t < targets.size(); ++t) {
    // Selected again so that vector_lanes answers for this target: 4 lanes print as "4 doubles a
    // vector", 1 as the scalar loop.
    hwy::SetSupportedTargetsForTest(targets[t]);
    const std::size_t lanes = mapconv::geodesy::vector_lanes();
    const std::string form = lanes > 1 ? std::to_string(lanes) + " doubles a vector" : "the scalar loop";
    std::printf("%s, spans on %s (%s): %ld points, %ld mismatches\n", what, hwy::TargetName(targets[t]),
                form.c_str(), tallies[t].points, tallies[t].mismatches);
    std::fflush(stdout);
    hwy::SetSupportedTargetsForTest(0);
  }
}

// Row i of all columns belongs to one point, so the columns must have equal length; blank takes
// the size from zone.
struct GridColumns {
  std::vector<std::int32_t> zone;
  std::vector<float> northing, easting;
  GridColumns blank() const {
    return {std::vector<std::int32_t>(zone.size()), std::vector<float>(zone.size()),
            std::vector<float>(zone.size())};
  }
};

// The output of one direction has the same layout as the input of the other, so the input types
// below derive from these two structs and add only their reference evaluation.
struct GeographicColumns {
  std::vector<float> latitude, longitude;
  GeographicColumns blank() const {
    return {std::vector<float>(latitude.size()), std::vector<float>(latitude.size())};
  }
};

using geodesy_sample::standard_constants;

struct ForwardColumns : GeographicColumns {
  GridColumns extended() const {
    GridColumns out{{}, {}, {}};
    // The columns get their full size before the loop, because the threads write row i in place;
    // appending would race and lose the order.
    out.zone.resize(latitude.size());
    out.northing.resize(latitude.size());
    out.easting.resize(latitude.size());
    tbb::parallel_for(std::size_t{0}, latitude.size(), [&](std::size_t i) {
      mapconv::geodesy::extended::geographic_to_utm(standard_constants(), latitude[i], longitude[i], out.zone[i],
                                           out.northing[i], out.easting[i]);
    });
    return out;
  }
};

struct InverseColumns : GridColumns {
  GeographicColumns extended() const {
    GeographicColumns out{std::vector<float>(zone.size()), std::vector<float>(zone.size())};
    tbb::parallel_for(std::size_t{0}, zone.size(), [&](std::size_t i) {
      mapconv::geodesy::extended::utm_to_geographic(standard_constants(), zone[i], northing[i], easting[i], out.latitude[i],
                                           out.longitude[i]);
    });
    return out;
  }
};

// Input and output are cut at the same offset, so row at + j of the output belongs to row at + j
// of the input. Calls on disjoint stretches may run at once; at + n must not exceed the column
// length.
void forward_spans(const ForwardColumns& in, GridColumns& out, std::size_t at, std::size_t n) {
  mapconv::geodesy::geographic_to_utm(standard_constants(), std::span(in.latitude).subspan(at, n),
                             std::span(in.longitude).subspan(at, n), std::span(out.zone).subspan(at, n),
                             std::span(out.northing).subspan(at, n), std::span(out.easting).subspan(at, n));
}

void inverse_spans(const InverseColumns& in, GeographicColumns& out, std::size_t at, std::size_t n) {
  mapconv::geodesy::utm_to_geographic(standard_constants(), std::span(in.zone).subspan(at, n),
                             std::span(in.northing).subspan(at, n), std::span(in.easting).subspan(at, n),
                             std::span(out.latitude).subspan(at, n), std::span(out.longitude).subspan(at, n));
}

bool grid_differs(const GridColumns& a, const GridColumns& b, std::size_t i) {
  return a.zone[i] != b.zone[i] || bits(a.northing[i]) != bits(b.northing[i]) ||
         bits(a.easting[i]) != bits(b.easting[i]);
}

bool geographic_differs(const GeographicColumns& a, const GeographicColumns& b, std::size_t i) {
  return bits(a.latitude[i]) != bits(b.latitude[i]) || bits(a.longitude[i]) != bits(b.longitude[i]);
}

void span_points(std::uint64_t count) {
  spans_against_extended(
      "geographic to U.T.M.", count,
      [](std::uint64_t first, std::size_t n) {
        ForwardColumns c;
        c.latitude.resize(n);
        c.longitude.resize(n);
        tbb::parallel_for(std::size_t{0}, n, [&](std::size_t i) {
          // The index counts from the start of the whole run, not of the chunk, so the chunk size
          // has no influence on which points are tested, and the random run uses the same forward
          // indices.
          const ForwardInput in = forward_input(first + i);
          c.latitude[i] = in.latitude;
          c.longitude[i] = in.longitude;
        });
        return c;
      },
      forward_spans, grid_differs);
  spans_against_extended(
      "U.T.M. to geographic", count,
      [](std::uint64_t first, std::size_t n) {
        InverseColumns c;
        c.zone.resize(n);
        c.northing.resize(n);
        c.easting.resize(n);
        tbb::parallel_for(std::size_t{0}, n, [&](std::size_t i) {
          const InverseInput in = inverse_input(standard_constants(), first + i);
          c.zone[i] = in.zone;
          c.northing[i] = in.northing;
          c.easting[i] = in.easting;
        });
        return c;
      },
      inverse_spans, geographic_differs);
}

void span_latitudes() {
  // Every float latitude, both signs, at longitude 102: 3 degrees off its meridian.
  const std::uint64_t per_sign = std::uint64_t{bits(92.0f)} + 1;
  spans_against_extended(
      "geographic to U.T.M., every float |phi| <= 92 at longitude 102", 2 * per_sign,
      [](std::uint64_t first, std::size_t n) {
        ForwardColumns c;
        c.latitude.resize(n);
        // 102 is the edge between the six-degree zones centred on 99 and 105, so the distance is 3
        // degrees whichever zone is chosen.
        c.longitude.assign(n, 102.0f);
        for (std::size_t i = 0; i < n; ++i) {
          const std::uint64_t j = first + i;
          // The same order as in sweep_latitudes, with j counted over the whole run: in the second
          // chunk, i = 1 gives j = 1048577, which is pattern 524288 with the sign set.
          c.latitude[i] = std::bit_cast<float>(static_cast<std::uint32_t>(j >> 1) | (j & 1 ? 0x80000000u : 0));
        }
        return c;
      },
      forward_spans, grid_differs);
}

// The match is exact, case included, and relies on step_names being in the order of the enum.
// Step::count is never returned, so a plant run always plants a real step; an unknown name ends
// the program before any point is run.
Step step_named(const char* name) {
  for (int i = 0; i < static_cast<int>(Step::count); ++i)
    if (std::strcmp(mapconv::geodesy::fast::step_names[i], name) == 0) return static_cast<Step>(i);
  std::fprintf(stderr, "no step named '%s'\n", name);
  std::exit(2);
}

}  // namespace

// Pins the target named by a last argument --target=NAME, and drops that argument.
void pin_target(int& argc, char** argv) {
  if (argc < 2 || std::strncmp(argv[argc - 1], "--target=", 9) != 0) return;
  const char* name = argv[argc - 1] + 9;
  // Without this the option would be read as a positional argument: in "random 1000 --target=AVX2"
  // it stands where the thread count is looked up, and with it dropped the default of 8 applies.
  --argc;
  for (std::int64_t t : mapconv::geodesy::vector_targets()) {
    if (std::strcmp(hwy::TargetName(t), name) == 0) {
      // Not undone here: the choice has to hold for the single-point calls that follow.
      hwy::SetSupportedTargetsForTest(t);
      std::printf("target %s, %s multiply-add\n", name, mapconv::geodesy::fast::fused_form() ? "fused" : "plain");
      return;
    }
  }
  std::fprintf(stderr, "no target %s on this processor\n", name);
  std::exit(2);
}

int main(int argc, char** argv) {
  // Comes first because it may shorten argc, on which the mode, the defaults and the argument
  // checks below depend.
  pin_target(argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "";
  const auto start = std::chrono::steady_clock::now();
  const auto arg = [&](int i, const char* fallback) { return argc > i ? argv[i] : fallback; };
  if (mode == "random") {
    // The arena limits the threads of the parallel loops started inside execute; a loop started
    // outside it would ignore the requested number.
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
  } else if (mode == "spans") {
    tbb::task_arena arena(std::atoi(arg(3, "8")));
    arena.execute([&] { span_points(std::strtoull(arg(2, "100000000"), nullptr, 10)); });
  } else if (mode == "spans-sweep") {
    tbb::task_arena arena(std::atoi(arg(2, "8")));
    arena.execute([] { span_latitudes(); });
  } else {
    std::fprintf(stderr,
                 "usage: verify random [points] [threads] | sweep [threads] | plant STEP SCALE [points]"
                 " | spans [points] [threads] | spans-sweep [threads]\n");
    return 2;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.0f s\n", took.count());
  // Status 0 means that the run finished. Mismatches do not change it, so the verdict has to be
  // read from the printed counts.
  return 0;
}
