// Nanoseconds per + * / and sqrt of the portable extended type beside the x87's long
// double, on operands near 1 as the geodesy's steps have them; each operation over a
// fixed ring of 1024 operand pairs.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "geodesy/soft_extended.hpp"

namespace {

using geodesy::SoftExtended;

constexpr int ring = 1024;

template <class T>
const std::vector<T>& operands() {
  static const std::vector<T> all = [] {
    std::vector<T> v;
    std::uint64_t state = 12345;
    for (int i = 0; i < 2 * ring; ++i) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      const double x = 0.5 + static_cast<double>(state >> 11) * 0x1p-53 * 1000.0;
      v.push_back(T(x));
    }
    return v;
  }();
  return all;
}

template <class T, class Op>
void run(benchmark::State& state, Op op) {
  const std::vector<T>& v = operands<T>();
  int i = 0;
  for (auto _ : state) {
    T r = op(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(i + ring)]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & (ring - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

template <class T> void add(benchmark::State& s) { run<T>(s, [](T a, T b) { return a + b; }); }
template <class T> void subtract(benchmark::State& s) { run<T>(s, [](T a, T b) { return a - b; }); }
template <class T> void multiply(benchmark::State& s) { run<T>(s, [](T a, T b) { return a * b; }); }
template <class T> void divide(benchmark::State& s) { run<T>(s, [](T a, T b) { return a / b; }); }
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

}  // namespace

BENCHMARK_MAIN();
