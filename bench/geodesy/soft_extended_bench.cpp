// Nanoseconds per + * / and sqrt of the portable extended type beside the x87's long
// double, on operands near 1 as the geodesy's steps have them; each operation over a
// fixed ring of 1024 operand pairs. Then the parts and the whole extended evaluation in
// either type: the sine and cosine, the arc, a conversion each way, which is what a
// point that the fast path hands back costs without the x87.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "geodesy/arithmetic.hpp"
#include "geodesy/extended.hpp"
#include "geodesy/soft_extended.hpp"
#include "geodesy/sample_points.hpp"

namespace {

using mapconv::geodesy::SoftExtended;

// Must stay a power of two, because run wraps its index with ring - 1 as a mask.
constexpr int ring = 1024;

// Holds 2 * ring values: the first half are left operands, the second half right ones. The fixed
// seed gives both types the same sequence of doubles, and the static keeps one list per type.
template <class T>
const std::vector<T>& operands() {
  static const std::vector<T> all = [] {
    std::vector<T> v;
    std::uint64_t state = 12345;
    for (int i = 0; i < 2 * ring; ++i) {
      // A linear congruential step; the unsigned product wraps modulo 2^64 by design.
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      // The top 53 bits fit a double exactly and give a fraction in [0, 1), so x runs from 0.5 to
      // about 1000.5. No operand is zero or negative, which keeps the division and the root on
      // ordinary values.
      const double x = 0.5 + static_cast<double>(state >> 11) * 0x1p-53 * 1000.0;
      v.push_back(T(x));
    }
    return v;
  }();
  return all;
}

// Pairs element i with element i + 1024. No operand depends on an earlier result, so the
// operations don't form a chain. Operations on one operand get the second as well and ignore it.
template <class T, class Op>
void run(benchmark::State& state, Op op) {
  const std::vector<T>& v = operands<T>();
  int i = 0;
  for (auto _ : state) {
    T r = op(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(i + ring)]);
    benchmark::DoNotOptimize(r);
    // Wraps without a division: after 1023 comes 1024 & 1023 = 0.
    i = (i + 1) & (ring - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

template <class T> void add(benchmark::State& s) { run<T>(s, [](T a, T b) { return a + b; }); }
template <class T> void subtract(benchmark::State& s) { run<T>(s, [](T a, T b) { return a - b; }); }
template <class T> void multiply(benchmark::State& s) { run<T>(s, [](T a, T b) { return a * b; }); }
template <class T> void divide(benchmark::State& s) { run<T>(s, [](T a, T b) { return a / b; }); }
// The unqualified call lets argument-dependent lookup find the sqrt of a class type, while the
// using declaration supplies the standard one for long double.
template <class T> void root(benchmark::State& s) {
  run<T>(s, [](T a, T) {
    using std::sqrt;
    return sqrt(a);
  });
}
template <class T> void to_float(benchmark::State& s) { run<T>(s, [](T a, T) { return static_cast<float>(a); }); }

BENCHMARK_TEMPLATE(add, SoftExtended);
BENCHMARK_TEMPLATE(add, long double);
BENCHMARK_TEMPLATE(subtract, SoftExtended);
BENCHMARK_TEMPLATE(subtract, long double);
BENCHMARK_TEMPLATE(multiply, SoftExtended);
BENCHMARK_TEMPLATE(multiply, long double);
BENCHMARK_TEMPLATE(divide, SoftExtended);
BENCHMARK_TEMPLATE(divide, long double);
BENCHMARK_TEMPLATE(root, SoftExtended);
BENCHMARK_TEMPLATE(root, long double);
BENCHMARK_TEMPLATE(to_float, SoftExtended);
BENCHMARK_TEMPLATE(to_float, long double);

// Takes the operand as degrees and turns it into radians in float, so the angle has float
// precision in either type and runs from about 0.009 to 17.5. The narrowing and the product are
// inside the timed loop.
template <class T> void sine(benchmark::State& s) {
  run<T>(s, [](T a, T) { return mapconv::geodesy::sine(T(static_cast<float>(a) * 0.0174532924f)); });
}
template <class T> void cosine(benchmark::State& s) {
  run<T>(s, [](T a, T) { return mapconv::geodesy::cosine(T(static_cast<float>(a) * 0.0174532924f)); });
}
template <class T> void power_4(benchmark::State& s) { run<T>(s, [](T a, T) { return mapconv::geodesy::power_4(a); }); }

// Whole points from the fast path's sample: accepted ranges, its whole domain, any float.
using geodesy_sample::standard_constants;

// Cycles through the first 1024 sample indices. forward_input is called within the loop, so its
// cost is part of the time, equally for both types.
template <class T> void meridian_arc(benchmark::State& state) {
  std::uint64_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mapconv::geodesy::extended::meridian_arc<T>(standard_constants(), geodesy_sample::forward_input(i++ & 1023).latitude));
  }
  state.SetItemsProcessed(state.iterations());
}
// Like meridian_arc, this includes making the input. The two coordinates are marked as used on
// every pass so that the conversion isn't optimised away.
template <class T> void forward(benchmark::State& state) {
  std::uint64_t i = 0;
  std::int32_t zone;
  float northing, easting;
  for (auto _ : state) {
    const auto p = geodesy_sample::forward_input(i++ & 1023);
    mapconv::geodesy::extended::geographic_to_utm<T>(standard_constants(), p.latitude, p.longitude, zone, northing, easting);
    benchmark::DoNotOptimize(northing);
    benchmark::DoNotOptimize(easting);
  }
  state.SetItemsProcessed(state.iterations());
}
// The inputs are made before the loop, so unlike in forward their cost is not timed. The 1024
// points must match the mask 1023 in the index.
template <class T> void inverse(benchmark::State& state) {
  std::vector<geodesy_sample::InverseInput> points;
  for (std::uint64_t i = 0; i < 1024; ++i) points.push_back(geodesy_sample::inverse_input(standard_constants(), i));
  std::size_t i = 0;
  float latitude, longitude;
  for (auto _ : state) {
    const auto& p = points[i++ & 1023];
    mapconv::geodesy::extended::utm_to_geographic<T>(standard_constants(), p.zone, p.northing, p.easting, latitude, longitude);
    benchmark::DoNotOptimize(latitude);
    benchmark::DoNotOptimize(longitude);
  }
  state.SetItemsProcessed(state.iterations());
}

#if MAPCONV_HAVE_X87
// Each use registers the portable type and, where the x87 is available, the same benchmark for it.
// The semicolons are in the macro, so the uses below have none.
#define MAPCONV_BOTH(f) BENCHMARK_TEMPLATE(f, SoftExtended); BENCHMARK_TEMPLATE(f, mapconv::geodesy::X87);
#else
#define MAPCONV_BOTH(f) BENCHMARK_TEMPLATE(f, SoftExtended);
#endif
MAPCONV_BOTH(sine)
MAPCONV_BOTH(cosine)
MAPCONV_BOTH(power_4)
MAPCONV_BOTH(meridian_arc)
MAPCONV_BOTH(forward)
MAPCONV_BOTH(inverse)

}  // namespace

BENCHMARK_MAIN();
