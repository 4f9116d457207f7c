// Nanoseconds per portable sine and cosine against the x86-64 library's sinl, on the
// arguments the geodesy takes: r for latitudes within +-92 degrees and their 8r, and
// floats of every magnitude.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "geodesy/soft_math.hpp"

namespace {

using mapconv::geodesy::SoftExtended;

// Splits the x87 format by its bytes: eight of significand with an explicit leading bit, then two
// of sign and exponent; the rest is padding. 1.0 gives m = 0x8000000000000000 and se = 0x3FFF.
// This relies on the little-endian 80-bit long double of x86-64.
SoftExtended soft(long double x) {
  std::uint64_t m;
  std::uint16_t se;
  std::memcpy(&m, &x, 8);
  std::memcpy(&se, reinterpret_cast<char*>(&x) + 8, 2);
  return SoftExtended::from_bits(se, m);
}

// The benchmarks pass these as the numbers 0 to 2, so the order must agree with the ArgName text
// and DenseRange below.
enum Domain { latitude, arc_8r, any_float };

// The fixed seed gives every benchmark the same 4096 arguments for a domain; the loops' mask 4095
// depends on that size.
std::vector<long double> arguments(Domain d) {
  std::vector<long double> v;
  std::uint32_t state = 12345;
  while (v.size() < 4096) {
    state = state * 1664525u + 1013904223u;
    float f;
    if (d == any_float) {
      // Clears the sign and the lowest exponent bit. The exponent can then never be all ones, so
      // no infinity or NaN appears.
      const std::uint32_t b = state & 0x7F7FFFFFu;
      std::memcpy(&f, &b, 4);
    } else {
      // The top 24 bits fit a float exactly and become a fraction in [0, 1), then degrees from -92
      // to 92, then radians. A fraction of 0.5 gives 0.
      f = (static_cast<float>(state >> 8) * 0x1p-24f * 184 - 92) * 0.017453292f;
    }
    v.push_back(d == arc_8r ? 8 * static_cast<long double>(f) : f);
  }
  return v;
}

void library_sine(benchmark::State& state) {
  const auto xs = arguments(static_cast<Domain>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sinl(xs[i++ & 4095]));
  }
}

// F is a template argument, so each instance names its function at compile time. The arguments are
// converted before the loop, which leaves the conversion out of the time.
template <SoftExtended (*F)(SoftExtended)>
void portable(benchmark::State& state) {
  std::vector<SoftExtended> xs;
  for (long double x : arguments(static_cast<Domain>(state.range(0)))) xs.push_back(soft(x));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(F(xs[i++ & 4095]));
  }
}

BENCHMARK(library_sine)->ArgName("latitude_arc8r_anyfloat")->DenseRange(0, 2);
BENCHMARK(portable<mapconv::geodesy::sine>)->Name("portable_sine")->ArgName("latitude_arc8r_anyfloat")->DenseRange(0, 2);
BENCHMARK(portable<mapconv::geodesy::cosine>)->Name("portable_cosine")->ArgName("latitude_arc8r_anyfloat")->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
