// Nanoseconds per conversion in both directions, where that time goes, and the same
// points through PROJ and GeographicLib when they are built in. One conversion per
// iteration, cycling through a fixed set of points; the ratios are printed at the end.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "geodesy/extended.hpp"
#include "geodesy/geodesy.hpp"
#include "geodesy/sample_points.hpp"
#include "geodesy/vector_batch.hpp"

#include <hwy/aligned_allocator.h>
#include <hwy/targets.h>

#ifdef MAPCONV_BENCH_PROJ
#include <proj.h>
#endif
#ifdef MAPCONV_BENCH_GEOGRAPHICLIB
#include <GeographicLib/TransverseMercator.hpp>
#endif

namespace {

// The size of the point set, and also what the reporter divides by for the span benchmarks, whose
// one iteration converts the whole set.
constexpr int point_count = 1024;

// One sample in both notations. The grid fields are computed from the angles by the program's own
// forward conversion, and the inverse benchmarks start from them.
struct Point {
  float latitude;   // degrees north
  float longitude;  // degrees west, as the program holds it
  std::int32_t zone;
  float northing, easting;
};

// Latitudes over -89..89 and longitudes over 180 W..180 E (180 E left out: it is
// zone 61, which the other libraries do not have), spread by a Weyl sequence so that
// every run times the same points.
const std::vector<Point>& points() {
  // Built on the first call and shared by the benchmarks from then on. They call points() before
  // their timed loops, so building it is not measured.
  static const std::vector<Point> all = [] {
    mapconv::geodesy::ProjectionConstants k;
    mapconv::geodesy::set_projection_constants(k);
    std::vector<Point> v;
    // Counting starts at 1 because the fraction for 0 is 0, which would put a point exactly at 89
    // S and 180 W.
    for (int i = 1; i <= point_count; ++i) {
      Point p{};
      // The fractional part of a multiple lies in 0 to 1 and is stretched over the range. For i =
      // 1 it is 0.618, and -89 + 178 x 0.618 is about 21.0 N; the longitude is 180 - 360 x 0.755,
      // about -91.8, which is 91.8 E.
      p.latitude = static_cast<float>(-89 + 178 * std::fmod(i * 0.6180339887498949, 1.0));
      p.longitude = static_cast<float>(180 - 360 * std::fmod(i * 0.7548776662466927, 1.0));
      // Takes the angles after rounding to float, so the grid values belong to exactly the numbers
      // that the forward benchmarks pass in.
      mapconv::geodesy::geographic_to_utm(k, p.latitude, p.longitude, p.zone, p.northing, p.easting);
      v.push_back(p);
    }
    return v;
  }();
  return all;
}

using geodesy_sample::standard_constants;

// --- the program's geodesy -------------------------------------------------------

// One conversion per iteration through the given single-point function.
using Forward = void (*)(const mapconv::geodesy::ProjectionConstants&, float, float, std::int32_t&, float&, float&);
using Inverse = void (*)(const mapconv::geodesy::ProjectionConstants&, std::int32_t, float, float, float&, float&);

// Times one call per iteration through a function pointer, so each forward variant bears the same
// overhead of the call and of picking the point.
void time_forward(benchmark::State& state, Forward convert) {
  const auto& pts = points();
  const auto& k = standard_constants();
  std::size_t i = 0;
  for (auto _ : state) {
    // The index runs on and the remainder wraps it, so the points repeat in order however many
    // iterations the library chooses.
    const Point& p = pts[i++ % pts.size()];
    std::int32_t zone;
    float northing, easting;
    convert(k, p.latitude, p.longitude, zone, northing, easting);
    // Marking each output as used keeps the compiler from dropping the work that leads to it.
    benchmark::DoNotOptimize(zone);
    benchmark::DoNotOptimize(northing);
    benchmark::DoNotOptimize(easting);
  }
}

// The inverse counterpart of time_forward, fed with the zone, northing and easting stored in each
// point.
void time_inverse(benchmark::State& state, Inverse convert) {
  const auto& pts = points();
  const auto& k = standard_constants();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = pts[i++ % pts.size()];
    float latitude, longitude;
    convert(k, p.zone, p.northing, p.easting, latitude, longitude);
    benchmark::DoNotOptimize(latitude);
    benchmark::DoNotOptimize(longitude);
  }
}

// The public functions: the fast evaluation, falling back to the extended one.
void forward_mapconv(benchmark::State& state) { time_forward(state, mapconv::geodesy::geographic_to_utm); }
void inverse_mapconv(benchmark::State& state) { time_inverse(state, mapconv::geodesy::utm_to_geographic); }

// The extended evaluation alone: the definition, and the fallback of the above.
void forward_extended(benchmark::State& state) { time_forward(state, mapconv::geodesy::extended::geographic_to_utm); }
void inverse_extended(benchmark::State& state) { time_inverse(state, mapconv::geodesy::extended::utm_to_geographic); }

// The extended evaluation in the portable type: the fallback of machines without the x87.
void forward_portable(benchmark::State& state) {
  // Naming the type selects the SoftExtended instance whatever the machine offers, so it can be
  // timed beside the default one.
  time_forward(state, mapconv::geodesy::extended::geographic_to_utm<mapconv::geodesy::SoftExtended>);
}
void inverse_portable(benchmark::State& state) {
  time_inverse(state, mapconv::geodesy::extended::utm_to_geographic<mapconv::geodesy::SoftExtended>);
}

// --- the span forms, one per Highway target this processor runs ---------------------
// Each iteration converts all the points; the summary gives the time per conversion.

bool is_span_form(const std::string& name) { return name.rfind("spans_", 0) == 0; }

// Spans of n values on 64-byte boundaries, as a caller's vectors may or may not be:
// timings that do not depend on where the heap put them.
template <class T>
struct Column {
  // Memory from Highway's aligned allocator, released by the pointer's own deleter. The values are
  // unset until written: the benchmarks fill the inputs, and the conversion fills the outputs.
  hwy::AlignedFreeUniquePtr<T[]> data;
  std::size_t size;
  explicit Column(std::size_t n) : data(hwy::AllocateAligned<T>(n)), size(n) {}
  // The span borrows the memory, so the column has to outlive it.
  std::span<T> span() { return {data.get(), size}; }
  T& operator[](std::size_t i) { return data[i]; }
};

// Times the span conversion with Highway held to one target, which main passes in at registration.
// The inputs are copied into aligned columns before the clock runs.
void forward_spans(benchmark::State& state, std::int64_t target) {
  const auto& pts = points();
  const auto& k = standard_constants();
  Column<float> latitudes(pts.size()), longitudes(pts.size()), northings(pts.size()), eastings(pts.size());
  Column<std::int32_t> zones(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    latitudes[i] = pts[i].latitude;
    longitudes[i] = pts[i].longitude;
  }
  // Restricts which targets Highway may dispatch to, for the whole process. It has to come before
  // the loop, or the first iterations could run on another target.
  hwy::SetSupportedTargetsForTest(target);
  for (auto _ : state) {
    mapconv::geodesy::geographic_to_utm(k, latitudes.span(), longitudes.span(), zones.span(), northings.span(),
                               eastings.span());
    // Tells the compiler that memory may have been read, so the output columns must really be
    // written on each turn.
    benchmark::ClobberMemory();
  }
  // Zero lifts the restriction. Without it, benchmarks that run later in the same process would
  // stay on this target.
  hwy::SetSupportedTargetsForTest(0);
  // Counts conversions and not iterations, so the items per second that the library prints are
  // points per second.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pts.size()));
}

// The same measurement in the other direction, from the stored zones, northings and eastings.
void inverse_spans(benchmark::State& state, std::int64_t target) {
  const auto& pts = points();
  const auto& k = standard_constants();
  Column<std::int32_t> zones(pts.size());
  Column<float> northings(pts.size()), eastings(pts.size()), latitudes(pts.size()), longitudes(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    zones[i] = pts[i].zone;
    northings[i] = pts[i].northing;
    eastings[i] = pts[i].easting;
  }
  hwy::SetSupportedTargetsForTest(target);
  for (auto _ : state) {
    mapconv::geodesy::utm_to_geographic(k, zones.span(), northings.span(), eastings.span(), latitudes.span(),
                               longitudes.span());
    benchmark::ClobberMemory();
  }
  // Gives the choice of target back to Highway before the next benchmark.
  hwy::SetSupportedTargetsForTest(0);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pts.size()));
}

// --- where the time goes -----------------------------------------------------------

void meridian_arc(benchmark::State& state) {
  // The public arc function alone, at the same latitudes the forward conversion gets. The summary
  // sets its time against that of a whole forward conversion.
  const auto& pts = points();
  const auto& k = standard_constants();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(mapconv::geodesy::meridian_arc(k, pts[i++ % pts.size()].latitude));
}

// The extended arc, which the summary uses as the measure for the sines and for the footpoint
// search.
void meridian_arc_extended(benchmark::State& state) {
  const auto& pts = points();
  const auto& k = standard_constants();
  std::size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(mapconv::geodesy::extended::meridian_arc(k, pts[i++ % pts.size()].latitude));
}

// The four sines of one arc, in extended precision as the arc takes them, and in
// double precision for scale.
void arc_sines_extended(benchmark::State& state) {
  const auto& pts = points();
  std::size_t i = 0;
  for (auto _ : state) {
    // The product is formed in extended precision, rounded to float and held in a long double, so
    // the sines run at extended precision on an angle that has just float accuracy.
    const long double r = static_cast<float>(static_cast<long double>(pts[i++ % pts.size()].latitude) * 0.017453292f);
    // Adding the four sines makes one value that depends on each of them, so none can be dropped.
    benchmark::DoNotOptimize(std::sin(2 * r) + std::sin(4 * r) + std::sin(6 * r) + std::sin(8 * r));
  }
}

void arc_sines_double(benchmark::State& state) {
  const auto& pts = points();
  std::size_t i = 0;
  for (auto _ : state) {
    // The angle is the same float as in the extended case; holding it in a double selects the
    // double version of sin.
    const double r = static_cast<float>(static_cast<long double>(pts[i++ % pts.size()].latitude) * 0.017453292f);
    benchmark::DoNotOptimize(std::sin(2 * r) + std::sin(4 * r) + std::sin(6 * r) + std::sin(8 * r));
  }
}

// The real power function of the fourth-power term (forward) and of the cube
// (inverse), on the longitude differences in radians that the points give, and the
// fourth power by multiplication for scale.
std::vector<long double> power_bases() {
  std::vector<long double> v;
  for (const Point& p : points()) {
    // The zone's central meridian in degrees west: zone 18 gives 183 - 108 = 75.
    const float lambda0 = static_cast<float>(183 - 6 * p.zone);
    // Degrees east of the central meridian, turned into seconds and then radians. A point at 73 W
    // in zone 18 gives 435 - 433 = 2 degrees, 7200 seconds, about 0.0349. West of the meridian the
    // value is negative.
    v.push_back((static_cast<long double>(360 + lambda0) - (360 + p.longitude)) * 3600 * 4.848137e-06f);
  }
  return v;
}

void power_function(benchmark::State& state) {
  const auto bases = power_bases();
  std::size_t i = 0;
  // The long double exponent keeps the call in extended precision. The bases are computed before
  // the loop, so just the power is timed.
  for (auto _ : state) benchmark::DoNotOptimize(std::pow(bases[i++ % bases.size()], 4.0L));
}

void power_function_cube(benchmark::State& state) {
  const auto bases = power_bases();
  std::size_t i = 0;
  // Some bases are negative, which pow accepts because the exponent is a whole number; the sign
  // carries over to the cube.
  for (auto _ : state) benchmark::DoNotOptimize(std::pow(bases[i++ % bases.size()], 3.0L));
}

void power_by_multiplication(benchmark::State& state) {
  const auto bases = power_bases();
  std::size_t i = 0;
  for (auto _ : state) {
    // Read once into a local, so that the three multiplications are what remains to compare with
    // power_function.
    const long double x = bases[i++ % bases.size()];
    benchmark::DoNotOptimize(x * x * x * x);
  }
}

// Times the search for the latitude whose arc matches a northing, using the northings stored in
// the points.
void footpoint_search(benchmark::State& state) {
  const auto& pts = points();
  const auto& k = standard_constants();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(mapconv::geodesy::extended::footpoint_latitude(k, pts[i++ % pts.size()].northing));
}

// Arcs one footpoint takes: three, plus one per whole degree the descent steps down.
// Counted outside the timing by walking the same descent.
double arcs_per_footpoint() {
  // Returns an average over the point set. It calls the public arc where the timed search is the
  // extended one, since just the number of steps matters here.
  const auto& k = standard_constants();
  long arcs = 0;
  for (const Point& p : points()) {
    // First guess in whole degrees. A northing of 4,500,000 gives 40.7 + 1, cut to 41, less 1: 40.
    // The cast cuts toward zero, so -4,500,000 gives -39.7, cut to -39, less 1: -40.
    float g = static_cast<float>(static_cast<std::int32_t>(static_cast<long double>(p.northing) / 110523 + 1)) - 1;
    arcs += 3;
    // Steps down a degree while the arc at g still lies beyond the northing. The comparison that
    // ends the walk is not added to the count.
    while (p.northing < mapconv::geodesy::meridian_arc(k, g)) {
      g -= 1;
      ++arcs;
    }
  }
  return static_cast<double>(arcs) / static_cast<double>(points().size());
}

// --- the other libraries --------------------------------------------------------------

#ifdef MAPCONV_BENCH_PROJ
struct ProjZones {
  // Declared before the zone list and created first, because the constructor body passes it to
  // each projection.
  PJ_CONTEXT* context = proj_context_create();
  // Slot 0 stays null so that a zone number can be used as the index without subtracting one.
  std::vector<PJ*> zone = std::vector<PJ*>(61, nullptr);  // by zone number, 1..60
  ProjZones() {
    // Sets up all sixty projections at once, so that no timed loop includes parsing a definition.
    // There is no +south, so southern northings come out negative, as in the program.
    for (int z = 1; z <= 60; ++z)
      zone[z] = proj_create(context, ("+proj=utm +zone=" + std::to_string(z) + " +ellps=clrk66").c_str());
  }
  // The projections go first and the context they were created in last.
  ~ProjZones() {
    for (PJ* p : zone)
      if (p) proj_destroy(p);
    proj_context_destroy(context);
  }
};

// One set for the process, built on the first call. The benchmarks make that call before their
// loops start.
ProjZones& proj_zones() {
  static ProjZones z;
  return z;
}

// PROJ takes longitude first, positive to the east and in radians, so the sign is turned: 73 W
// goes in as -73 degrees.
PJ_COORD proj_geographic(const Point& p) {
  return proj_coord(proj_torad(-p.longitude), proj_torad(p.latitude), 0, 0);
}

// Grid coordinates from PROJ's own forward conversion, in double precision. The inverse benchmark
// thus starts from values without the program's rounding to float.
std::vector<PJ_COORD> proj_grid() {
  std::vector<PJ_COORD> v;
  for (const Point& p : points()) v.push_back(proj_trans(proj_zones().zone[p.zone], PJ_FWD, proj_geographic(p)));
  return v;
}

void forward_proj(benchmark::State& state) {
  const auto& pts = points();
  auto& zones = proj_zones();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = pts[i++ % pts.size()];
    // The change to radians happens inside the timed call, so a forward figure includes two small
    // multiplications per point.
    benchmark::DoNotOptimize(proj_trans(zones.zone[p.zone], PJ_FWD, proj_geographic(p)));
  }
}

void inverse_proj(benchmark::State& state) {
  const auto& pts = points();
  const auto grid = proj_grid();
  auto& zones = proj_zones();
  std::size_t i = 0;
  for (auto _ : state) {
    // The same index picks the zone and the grid position, which belong together because proj_grid
    // keeps the order of points().
    const std::size_t j = i++ % pts.size();
    benchmark::DoNotOptimize(proj_trans(zones.zone[pts[j].zone], PJ_INV, grid[j]));
  }
}
#endif

#ifdef MAPCONV_BENCH_GEOGRAPHICLIB
// One projection serves every zone, because the central meridian is an argument of each call.
// Radius, flattening and scale match the PROJ definitions above.
const GeographicLib::TransverseMercator& clarke_utm() {
  static const GeographicLib::TransverseMercator tm(6378206.4, 1 / 294.9786982, 0.9996);
  return tm;
}

// The central meridian in degrees east, as GeographicLib counts: zone 18 gives -(183 - 108) = -75.
double central_meridian_east(const Point& p) { return -(183.0 - 6.0 * p.zone); }

void forward_geographiclib(benchmark::State& state) {
  const auto& pts = points();
  const auto& tm = clarke_utm();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = pts[i++ % pts.size()];
    double x, y;
    // The result is measured from the central meridian and has no false easting; print_agreement
    // adds 500000 before it compares.
    tm.Forward(central_meridian_east(p), p.latitude, -p.longitude, x, y);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
  }
}

void inverse_geographiclib(benchmark::State& state) {
  const auto& pts = points();
  const auto& tm = clarke_utm();
  std::vector<std::pair<double, double>> grid;
  for (const Point& p : pts) {
    double x, y;
    tm.Forward(central_meridian_east(p), p.latitude, -p.longitude, x, y);
    // Computed before the loop by the same library, so the reverse conversion starts from its own
    // double values and the forward work is not timed.
    grid.emplace_back(x, y);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t j = i++ % pts.size();
    double lat, lon;
    // Needs the same central meridian as the forward call that made this grid position, hence the
    // shared index j.
    tm.Reverse(central_meridian_east(pts[j]), grid[j].first, grid[j].second, lat, lon);
    benchmark::DoNotOptimize(lat);
    benchmark::DoNotOptimize(lon);
  }
}
#endif

// How far the other libraries' grid coordinates are from the program's, so that a
// ratio compares the same work (same zones, same ellipsoid, same units).
void print_agreement() {
#ifdef MAPCONV_BENCH_PROJ
  {
    // One figure for both axes: the largest absolute difference in northing or easting over all
    // the points, in metres.
    double worst = 0;
    const auto grid = proj_grid();
    for (std::size_t j = 0; j < points().size(); ++j) {
      const Point& p = points()[j];
      worst = std::fmax(worst, std::fabs(grid[j].enu.n - p.northing));
      worst = std::fmax(worst, std::fabs(grid[j].enu.e - p.easting));
    }
    std::printf("PROJ: largest difference from the program's grid coordinates %.2f m\n", worst);
  }
#endif
#ifdef MAPCONV_BENCH_GEOGRAPHICLIB
  {
    double worst = 0;
    for (const Point& p : points()) {
      double x, y;
      clarke_utm().Forward(central_meridian_east(p), p.latitude, -p.longitude, x, y);
      worst = std::fmax(worst, std::fabs(y - p.northing));
      // The program's eastings include the false easting of 500000 m, which GeographicLib's x
      // lacks.
      worst = std::fmax(worst, std::fabs(x + 500000 - p.easting));
    }
    std::printf("GeographicLib: largest difference from the program's grid coordinates %.2f m\n", worst);
  }
#endif
}

// Keeps each benchmark's time per iteration for the summary: the median when the
// run is repeated (--benchmark_repetitions), which a busy machine needs.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // The library calls this as results come in. The override stores the times it needs and then
  // lets the base class print them as usual.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // A run that failed has no usable time. Without an entry its ratios print as skipped.
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      // Brings the span benchmarks to the time of one conversion: an iteration of 51200 ns over
      // 1024 points counts as 50 ns.
      const double per = is_span_form(name) ? point_count : 1;
      // emplace keeps the first repetition's time and ignores later ones, while the median is
      // assigned and replaces it. Both use run_name, which has no aggregate suffix, so they share
      // one key. The adjusted time is in the unit chosen at registration, which must stay
      // nanoseconds for the labels below to hold.
      if (run.run_type == Run::RT_Iteration) ns_.emplace(name, run.GetAdjustedRealTime() / per);
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        ns_[name] = run.GetAdjustedRealTime() / per;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Call it after the benchmarks have run; it works from the stored times alone, apart from
  // counting the footpoint arcs itself.
  void print_summary() const {
    std::printf("\nper conversion, %d points:\n", point_count);
    // Each figure is the first time divided by the second, so above 1 means that the first named
    // is slower. The names must match those registered in main, or the line reads as skipped.
    ratio("forward  extended / fast        ", "forward_extended", "forward_mapconv");
    ratio("inverse  extended / fast        ", "inverse_extended", "inverse_mapconv");
    ratio("forward  portable / x87 extended", "forward_portable", "forward_extended");
    ratio("inverse  portable / x87 extended", "inverse_portable", "inverse_extended");
    ratio("forward  extended / PROJ        ", "forward_extended", "forward_proj");
    ratio("inverse  extended / PROJ        ", "inverse_extended", "inverse_proj");
    ratio("forward  mapconv / PROJ         ", "forward_mapconv", "forward_proj");
    ratio("forward  mapconv / GeographicLib", "forward_mapconv", "forward_geographiclib");
    ratio("inverse  mapconv / PROJ         ", "inverse_mapconv", "inverse_proj");
    ratio("inverse  mapconv / GeographicLib", "inverse_mapconv", "inverse_geographiclib");
    // Asks for the same list of targets that main used to register the span benchmarks and builds
    // the same names from it.
    for (std::int64_t target : mapconv::geodesy::vector_targets()) {
      const std::string form = hwy::TargetName(target);
      const std::string forward = "spans_forward_" + form, inverse = "spans_inverse_" + form;
      time(("forward  spans " + form).c_str(), forward);
      time(("inverse  spans " + form).c_str(), inverse);
      ratio(("forward  spans " + form + " / PROJ").c_str(), forward, "forward_proj");
      ratio(("forward  spans " + form + " / one by one").c_str(), forward, "forward_mapconv");
      ratio(("inverse  spans " + form + " / PROJ").c_str(), inverse, "inverse_proj");
      ratio(("inverse  spans " + form + " / one by one").c_str(), inverse, "inverse_mapconv");
    }
    std::printf("where the time goes:\n");
    // From here on several ratios put a part over the whole that contains it, so 0.30 would mean
    // that the part accounts for about three tenths of the time. Others, such as extended over
    // double sines, compare two ways of doing the same work.
    ratio("forward: its one meridian arc   ", "meridian_arc", "forward_mapconv");
    ratio("arc: its four extended sines    ", "arc_sines_extended", "meridian_arc_extended");
    ratio("extended / double sines         ", "arc_sines_extended", "arc_sines_double");
    ratio("forward: the power function, p^4", "power_function", "forward_extended");
    ratio("p^4: power function / multiplied", "power_function", "power_by_multiplication");
    ratio("inverse: the power function, x^3", "power_function_cube", "inverse_extended");
    ratio("inverse: the footpoint search   ", "footpoint_search", "inverse_extended");
    ratio("footpoint / one meridian arc    ", "footpoint_search", "meridian_arc_extended");
    std::printf("  arcs per footpoint (counted)      %.3f\n", arcs_per_footpoint());
  }

 private:
  // Prints one time without a comparison. A missing entry prints nothing, since the ratio lines
  // that follow already report it.
  void time(const char* label, const std::string& name) const {
    const auto a = ns_.find(name);
    if (a != ns_.end()) std::printf("  %-36s  %8.1f ns\n", label, a->second);
  }

  void ratio(const char* label, const std::string& top, const std::string& bottom) const {
    const auto a = ns_.find(top), b = ns_.find(bottom);
    // Either benchmark may be absent, because a filter on the command line left it out or the
    // library was not built in.
    if (a == ns_.end() || b == ns_.end()) {
      std::printf("  %s  skipped (not run)\n", label);
      return;
    }
    std::printf("  %-36s  %8.1f ns / %8.1f ns = %6.2f\n", label, a->second, b->second, a->second / b->second);
  }

  // Nanoseconds per conversion, or per single operation for the partial benchmarks, by benchmark
  // name.
  std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own options out of the arguments, so whatever remains is unknown to it and
  // ends the program with status 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  // Registers one function under a name that the summary looks up. The unit is set here because
  // the reporter stores the time in that unit and labels it ns.
  const auto add = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kNanosecond);
  };
  add("forward_mapconv", forward_mapconv);
  add("inverse_mapconv", inverse_mapconv);
  add("forward_extended", forward_extended);
  add("inverse_extended", inverse_extended);
  add("forward_portable", forward_portable);
  add("inverse_portable", inverse_portable);
  add("meridian_arc", meridian_arc);
  add("meridian_arc_extended", meridian_arc_extended);
  add("arc_sines_extended", arc_sines_extended);
  add("arc_sines_double", arc_sines_double);
  add("power_function", power_function);
  add("power_function_cube", power_function_cube);
  add("power_by_multiplication", power_by_multiplication);
  add("footpoint_search", footpoint_search);
  // One pair of benchmarks for each target in the list, which is known at run time and not when
  // this is compiled. The extra argument is handed to the function after the state.
  for (std::int64_t target : mapconv::geodesy::vector_targets()) {
    const std::string form = hwy::TargetName(target);
    benchmark::RegisterBenchmark(("spans_forward_" + form).c_str(), forward_spans, target)
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark(("spans_inverse_" + form).c_str(), inverse_spans, target)
        ->Unit(benchmark::kNanosecond);
  }
#ifdef MAPCONV_BENCH_PROJ
  // The summary asks for these names in every build; where they were not registered, it prints the
  // ratio as skipped.
  add("forward_proj", forward_proj);
  add("inverse_proj", inverse_proj);
#else
  std::printf("PROJ: skipped (libproj-dev was not found when this was built)\n");
#endif
#ifdef MAPCONV_BENCH_GEOGRAPHICLIB
  add("forward_geographiclib", forward_geographiclib);
  add("inverse_geographiclib", inverse_geographiclib);
#else
  std::printf("GeographicLib: skipped (libgeographiclib-dev was not found when this was built)\n");
#endif
  // Done before the timing, so that the reader sees first whether the libraries compute the same
  // coordinates and their ratios mean something.
  print_agreement();

  // Passed in by address and used again after the run, because the summary needs the times it
  // collected.
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_summary();
  benchmark::Shutdown();
  return 0;
}
