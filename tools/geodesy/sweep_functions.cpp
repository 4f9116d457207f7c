// Measures the error constants of the fast evaluation, exhaustively over every float
// argument that occurs: the sine and cosine polynomials and the multiple-angle sines of
// the meridian arc, in both forms of the multiply-add, against the extended sine and
// cosine, and the extended power function against the exact powers. Run by hand;
// prints the maxima that fast_sincos.hpp and fast_kernel.hpp quote.
// Usage: sweep_functions [threads] [sincos|powers]   (default 8 threads, both sweeps)

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <string>

#include "geodesy/arithmetic.hpp"
#include "geodesy/constants.hpp"
#include "geodesy/fast_kernel-inl.h"

namespace {

using mapconv::geodesy::fast::u;
constexpr double u_ext = 0x1p-64;

// The largest error seen, in some unit, and the float argument where it occurred.
struct Worst {
  double error = 0;
  float at = 0;
  void see(double e, float x) {
    if (e > error || std::isnan(e)) {
      error = e;
      at = x;
    }
  }
  void join(const Worst& o) {
    if (o.error > error || std::isnan(o.error)) *this = o;
  }
};

// Every float with bits in [first, last], both signs, reduced over threads.
template <class Result, class Visit>
Result sweep(std::uint32_t first, std::uint32_t last, Visit visit) {
  return tbb::parallel_reduce(
      tbb::blocked_range<std::uint64_t>(first, std::uint64_t{last} + 1, 1 << 16), Result{},
      [&](const tbb::blocked_range<std::uint64_t>& range, Result acc) {
        for (std::uint64_t b = range.begin(); b != range.end(); ++b) {
          const auto bits = static_cast<std::uint32_t>(b);
          visit(acc, std::bit_cast<float>(bits));
          visit(acc, std::bit_cast<float>(bits | 0x80000000u));
        }
        return acc;
      },
      [](Result a, const Result& b) {
        a.join(b);
        return a;
      });
}

struct SinCosResult {
  Worst sin, cos, sin_k[4];
  long count = 0;
  void join(const SinCosResult& o) {
    sin.join(o.sin);
    cos.join(o.cos);
    for (int i = 0; i < 4; ++i) sin_k[i].join(o.sin_k[i]);
    count += o.count;
  }
};

// |got - want| / |scale| in units of u; a zero scale must meet an exact zero of the same sign.
double error_in_u(double got, mapconv::geodesy::Extended want, double scale) {
  using std::fabs;
  using std::signbit;
  if (scale == 0) return got == want && signbit(got) == signbit(want) ? 0 : INFINITY;
  return static_cast<double>(fabs(mapconv::geodesy::Extended(got) - want)) / std::fabs(scale) / u;
}

// Both forms against one evaluation of the extended functions.
struct BothForms {
  SinCosResult fused, plain;
  void join(const BothForms& o) {
    fused.join(o.fused);
    plain.join(o.plain);
  }
};

template <class F>
void see_form(SinCosResult& acc, float r, mapconv::geodesy::Extended s, mapconv::geodesy::Extended c, const mapconv::geodesy::Extended (&k)[4]) {
  namespace fk = mapconv::geodesy::HWY_NAMESPACE::fast;
  const auto sc = fk::sin_cos<F>(double{r});
  // Relative to the double result, as the bound uses it.
  acc.sin.see(error_in_u(sc.sin, s, sc.sin), r);
  acc.cos.see(error_in_u(sc.cos, c, sc.cos), r);
  const auto m = fk::arc_sines<F>(sc);
  const double got[4] = {m.sin_2, m.sin_4, m.sin_6, m.sin_8};
  for (int i = 0; i < 4; ++i) acc.sin_k[i].see(error_in_u(got[i], k[i], r), r);
  ++acc.count;
}

void print_form(const char* name, const SinCosResult& result) {
  std::printf("%s: sin and cos over %ld floats, |r| <= %.2f (units of u = 2^-53):\n", name, result.count,
              mapconv::geodesy::fast::sincos_limit);
  std::printf("  sin  relative  %.4f  at r = %.9g\n", result.sin.error, result.sin.at);
  std::printf("  cos  relative  %.4f  at r = %.9g\n", result.cos.error, result.cos.at);
  for (int i = 0; i < 4; ++i)
    std::printf("  sin %dr  / |r|  %.4f  at r = %.9g\n", 2 * i + 2, result.sin_k[i].error, result.sin_k[i].at);
}

void sweep_sin_cos() {
  const std::uint32_t last = std::bit_cast<std::uint32_t>(static_cast<float>(mapconv::geodesy::fast::sincos_limit));
  const auto result = sweep<BothForms>(0, last, [](BothForms& acc, float r) {
    const mapconv::geodesy::Extended re = r;
    const mapconv::geodesy::Extended s = mapconv::geodesy::sine(re), c = mapconv::geodesy::cosine(re);
    const mapconv::geodesy::Extended k[4] = {mapconv::geodesy::sine(2 * re), mapconv::geodesy::sine(4 * re), mapconv::geodesy::sine(6 * re),
                                    mapconv::geodesy::sine(8 * re)};
    see_form<mapconv::geodesy::fast::Fused>(acc.fused, r, s, c, k);
    see_form<mapconv::geodesy::fast::Plain>(acc.plain, r, s, c, k);
  });
  print_form("fused multiply-add", result.fused);
  print_form("plain multiply-add", result.plain);
  std::fflush(stdout);
}

struct PowResult {
  Worst error;
  long count = 0;
  void join(const PowResult& o) {
    error.join(o.error);
    count += o.count;
  }
};

// powl(b, n) against the exact power in binary128 (b^2 is exact there, b^4 and b^3 are
// rounded once at 2^-113), relative, in units of 2^-64.
double pow_error(long double base, int n) {
  const long double got = powl(base, n);
  const __float128 b = base;
  const __float128 exact = n == 4 ? (b * b) * (b * b) : (b * b) * b;
  if (exact == 0) return got == 0 ? 0 : INFINITY;
  __float128 diff = static_cast<__float128>(got) - exact;
  if (diff < 0) diff = -diff;
  const __float128 mag = exact < 0 ? -exact : exact;
  return static_cast<double>(diff / mag) / u_ext;
}

void sweep_powers() {
  // The fourth power's base is p * sin 1" for the stored longitude difference p in
  // seconds: |p| <= 25300 covers the 7 degrees of zone 0 and the rounding of 360 + lon.
  const auto p4 = sweep<PowResult>(0, std::bit_cast<std::uint32_t>(25300.0f), [](PowResult& acc, float p) {
    acc.error.see(pow_error(static_cast<long double>(p) * mapconv::geodesy::constants::sin_one_second, 4), p);
    ++acc.count;
  });
  std::printf("powl(p * sin 1\", 4) over %ld floats p, |p| <= 25300: relative %.4f * 2^-64  at p = %.9g\n",
              p4.count, p4.error.error, p4.error.at);
  // The cube's base is x = (E - 500000) / (k0 nu): |x| <= 1.7 covers |E| <= 1e7 m.
  const auto p3 = sweep<PowResult>(0, std::bit_cast<std::uint32_t>(1.7f), [](PowResult& acc, float x) {
    acc.error.see(pow_error(x, 3), x);
    ++acc.count;
  });
  std::printf("powl(x, 3) over %ld floats x, |x| <= 1.7: relative %.4f * 2^-64  at x = %.9g\n",
              p3.count, p3.error.error, p3.error.at);
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 8;
  const std::string which = argc > 2 ? argv[2] : "";
  tbb::task_arena arena(threads);
  arena.execute([&] {
    const auto start = std::chrono::steady_clock::now();
    if (which != "powers") sweep_sin_cos();
    if (which != "sincos") sweep_powers();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.0f s\n", took.count());
  });
  return 0;
}
