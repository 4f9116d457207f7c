// What Highway costs against hand-written AVX2 intrinsics, on the part of the vector
// forward kernel that does most of its work: the stored radians, the sine and cosine
// with their two stores, and the meridian arc with its two. The same operations in the
// same order, one vector at a time in both forms; the arcs of both are compared before
// anything is timed. Runs only where the processor has AVX2 and FMA.

#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_SSE4 | HWY_AVX3 | HWY_AVX3_DL | HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128)
#undef HWY_TARGET_INCLUDE
// Highway re-includes the file named here once for each enabled target, so the name must be that
// of this very file and must resolve from the include paths. What stands between the before and
// after macros below is compiled in each of those passes.
#define HWY_TARGET_INCLUDE "lanes_bench.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "geodesy/constants.hpp"
#include "geodesy/fast_kernel-inl.h"

// Gives the functions up to HWY_AFTER_NAMESPACE the instruction set of the current target. The
// AVX2 and FMA intrinsics below can then compile without flags for the whole build.
HWY_BEFORE_NAMESPACE();
namespace lanes_bench {
namespace HWY_NAMESPACE {

#if HWY_TARGET == HWY_AVX2
namespace lanes = mapconv::geodesy::HWY_NAMESPACE::lanes;
namespace fk = mapconv::geodesy::HWY_NAMESPACE::fast;
using R = lanes::Real<1>;
using mapconv::geodesy::fast::Fused;
using mapconv::geodesy::fast::Step;

// Highway: the kernel's own functions.
bool arcs_highway(const float* latitudes, float* arcs, std::size_t count) {
  bool all = true;
  const auto no_ext = [](auto) { return 0; };
  for (std::size_t i = 0; i + 4 <= count; i += 4) {
    fk::Decided<Fused, R> t;
    const R lat = lanes::load<1>(latitudes + i);
    // exact is given no error bound, unlike the two stores after it. The intrinsic form matches
    // this with a plain rounding to float that adds nothing to its verdict.
    const R phi_r = t.exact(Step::phi_r, lat * double{mapconv::geodesy::constants::degrees_to_radians}, no_ext);
    const fk::SinCos<R> sc = fk::sin_cos<Fused>(phi_r);
    const R s = t.store(Step::sin, sc.sin, Fused::sin_error * mapconv::geodesy::fast::u * abs(sc.sin), no_ext);
    const R c = t.store(Step::cos, sc.cos, Fused::cos_error * mapconv::geodesy::fast::u * abs(sc.cos), no_ext);
    // Under ordinary floating-point rules the product with 0.0 can't be dropped, since a NaN or an
    // infinity would show through it. Finite s and c leave the value of the arc as it is.
    const R m = fk::arc<Fused>(t, lat, phi_r, sc) + 0.0 * (s + c);
    lanes::store(lanes::to_float(m), arcs + i);
    // Gathers the verdict without leaving the loop, so an undecided lane doesn't shorten the work
    // being timed.
    all &= lanes::all(t.ok);
  }
  return all;
}

// Intrinsics: the same operations written out.
__m256d set(double v) { return _mm256_set1_pd(v); }
// -0.0 has just the sign bit set, and andnot clears that bit in v.
__m256d abs_pd(__m256d v) { return _mm256_andnot_pd(set(-0.0), v); }
__m256d to_float_and_back(__m256d v) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(v)); }
// Compares as integers, so a lane gives all ones only when all 64 bits are zero. A floating
// comparison would also accept -0.0, and so miss a difference in sign alone.
__m256d bits_zero(__m256d v) {
  return _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_castpd_si256(v), _mm256_setzero_si256()));
}

// value is the result rounded to float and widened again; ok is a lane mask, all ones where that
// rounding is decided.
struct Store {
  __m256d value, ok;
};

// b bounds the absolute error of y. The rounding is decided when y - w and y + w give the same
// float as y. With w = 2^-40, y = 1 passes, but y = 1 + 2^-24 lies midway between two floats: the
// lower end gives 1, the upper 1 + 2^-23, and the lane fails.
Store store(__m256d y, __m256d b) {
  const __m256d f = to_float_and_back(y);
  const __m256d w = _mm256_fmadd_pd(set(2 * mapconv::geodesy::fast::u), abs_pd(y), _mm256_mul_pd(set(2.0), b));
  const __m256d lo = to_float_and_back(_mm256_sub_pd(y, w));
  const __m256d hi = to_float_and_back(_mm256_add_pd(y, w));
  const __m256d differ = _mm256_or_pd(_mm256_xor_pd(lo, f), _mm256_xor_pd(hi, f));
  // A zero bound is accepted by itself. This matters for y = -0.0: y + w is then +0.0, which
  // differs from f in its sign bit although nothing is uncertain.
  return {f, _mm256_or_pd(bits_zero(b), bits_zero(differ))};
}

// p holds six coefficients, the constant term first. Each step is fused and so rounds once.
__m256d horner(__m256d z, const double* p) {
  __m256d v = _mm256_fmadd_pd(z, set(p[5]), set(p[4]));
  v = _mm256_fmadd_pd(z, v, set(p[3]));
  v = _mm256_fmadd_pd(z, v, set(p[2]));
  v = _mm256_fmadd_pd(z, v, set(p[1]));
  return _mm256_fmadd_pd(z, v, set(p[0]));
}

bool arcs_intrinsics(const float* latitudes, float* arcs, std::size_t count) {
  using namespace mapconv::geodesy::fast;
  using namespace mapconv::geodesy::constants;
  // Starts with all bits set, so that and-ing in each block's mask can only clear lanes.
  __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  for (std::size_t i = 0; i + 4 <= count; i += 4) {
    const __m256d lat = _mm256_cvtps_pd(_mm_loadu_ps(latitudes + i));
    const __m256d r = to_float_and_back(_mm256_mul_pd(lat, set(degrees_to_radians)));
    // sin_cos
    const __m256d a = abs_pd(r);
    const __m256d reduced = _mm256_cmp_pd(a, set(quarter_pi), _CMP_GT_OQ);
    // Above pi/4 the angle is replaced by its complement, with pi/2 subtracted in two parts to
    // keep digits that one double can't hold. At 60 degrees, |r| = 1.0472 becomes t = 0.5236, and
    // the sine and cosine of t change places below.
    const __m256d t = _mm256_blendv_pd(a, _mm256_add_pd(_mm256_sub_pd(set(half_pi_hi), a), set(half_pi_lo)), reduced);
    const __m256d z = _mm256_mul_pd(t, t);
    const __m256d ps = horner(z, sin_poly), pc = horner(z, cos_poly);
    // The leading term t is added last, in the fused step, so the small correction is not rounded
    // separately before it joins.
    const __m256d sin_t = _mm256_fmadd_pd(_mm256_mul_pd(t, z), ps, t);
    const __m256d cos_t = _mm256_fmadd_pd(_mm256_mul_pd(z, z), pc, _mm256_fmadd_pd(set(-0.5), z, set(1.0)));
    const __m256d sign = _mm256_and_pd(set(-0.0), r);
    // The work was done on |r|, so the sign of r is put back here. The cosine is even and needs
    // none; past 90 degrees t is negative, which makes the swapped cosine negative as it must be.
    const __m256d sin = _mm256_or_pd(abs_pd(_mm256_blendv_pd(sin_t, cos_t, reduced)), sign);
    const __m256d cos = _mm256_blendv_pd(cos_t, sin_t, reduced);
    const Store s = store(sin, _mm256_mul_pd(set(Fused::sin_error * u), abs_pd(sin)));
    const Store c = store(cos, _mm256_mul_pd(set(Fused::cos_error * u), abs_pd(cos)));
    // arc_sines
    const __m256d two = set(2.0), one = set(1.0);
    // The multiple angles come from double and sum formulas on the unrounded sine and cosine, not
    // on the stored floats. At 30 degrees sin_2 = 0.866 and cos_2 = 0.5, then sin_4 = 0.866 and
    // cos_4 = -0.5, so sin_6 = 0.433 - 0.433 = 0.
    const __m256d sin_2 = _mm256_mul_pd(_mm256_mul_pd(two, sin), cos);
    const __m256d cos_2 = _mm256_fnmadd_pd(_mm256_mul_pd(two, sin), sin, one);
    const __m256d sin_4 = _mm256_mul_pd(_mm256_mul_pd(two, sin_2), cos_2);
    const __m256d cos_4 = _mm256_fnmadd_pd(_mm256_mul_pd(two, sin_2), sin_2, one);
    const __m256d sin_6 = _mm256_fmadd_pd(sin_4, cos_2, _mm256_mul_pd(cos_4, sin_2));
    const __m256d sin_8 = _mm256_mul_pd(_mm256_mul_pd(two, sin_4), cos_4);
    // arc
    const __m256d abs_r = abs_pd(r);
    // The linear term uses the latitude in degrees, so the rounding of r to float reaches the arc
    // through the sines alone.
    const __m256d s_a = _mm256_fnmadd_pd(sin_2, set(arc_sin_2r), _mm256_mul_pd(lat, set(arc_per_degree)));
    const __m256d s_y = _mm256_fmadd_pd(sin_4, set(arc_sin_4r), s_a);
    // The bound adds the errors of the two sines, taken as proportional to |r|, to one rounding
    // for each partial sum, s_a and s_y.
    const __m256d s_b = _mm256_mul_pd(
        set(u), _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(abs_r, set(Fused::sin_2_error * arc_sin_2r + Fused::sin_4_error * arc_sin_4r)),
                                            abs_pd(s_a)),
                              abs_pd(s_y)));
    const Store big_s = store(s_y, s_b);
    // Goes on from the rounded big_s.value, not from s_y: the intermediate rounding is part of the
    // result, and skipping it could change the final float.
    const __m256d m_a = _mm256_fnmadd_pd(sin_6, set(arc_sin_6r), big_s.value);
    const __m256d m_c = _mm256_fmadd_pd(sin_8, set(arc_sin_8r), m_a);
    const __m256d m_y = _mm256_mul_pd(m_c, set(scale_factor));
    const __m256d inner = _mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(abs_r, set(Fused::sin_6_error * arc_sin_6r + Fused::sin_8_error * arc_sin_8r)), abs_pd(m_a)),
        abs_pd(m_c));
    // The errors in inner arose before the scaling and so are scaled too; |m_y| covers the
    // rounding of the scaling itself.
    const __m256d m_b = _mm256_mul_pd(set(u), _mm256_add_pd(_mm256_mul_pd(set(scale_factor), inner), abs_pd(m_y)));
    const Store m = store(m_y, m_b);
    // The ordered comparison is false for NaN. A NaN or a latitude of 95 therefore makes the whole
    // call return false, though its lane is still written.
    const __m256d in_domain = _mm256_cmp_pd(abs_pd(lat), set(92.0), _CMP_LE_OQ);
    const __m256d ok = _mm256_and_pd(_mm256_and_pd(_mm256_and_pd(s.ok, c.ok), _mm256_and_pd(big_s.ok, m.ok)), in_domain);
    all = _mm256_and_pd(all, ok);
    // The Highway form adds 0 * (s + c) to keep the two stores alive; so does this one.
    const __m256d kept = _mm256_add_pd(m.value, _mm256_mul_pd(set(0.0), _mm256_add_pd(s.value, c.value)));
    _mm_storeu_ps(arcs + i, _mm256_cvtpd_ps(kept));
  }
  // movemask collects the top bit of each lane, so 0xF means that all four stayed decided through
  // every block.
  return _mm256_movemask_pd(all) == 0xF;
}

bool available() { return true; }
#else
bool arcs_highway(const float*, float*, std::size_t) { return false; }
bool arcs_intrinsics(const float*, float*, std::size_t) { return false; }
bool available() { return false; }
#endif

}  // namespace HWY_NAMESPACE
}  // namespace lanes_bench
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lanes_bench {
namespace {

// The dispatch tables refer to every target's version, so they come after all the passes and just
// once.
HWY_EXPORT(arcs_highway);
HWY_EXPORT(arcs_intrinsics);
HWY_EXPORT(available);

// A multiple of four, so the block loops leave no point over.
constexpr std::size_t point_count = 1024;

// Steps by the golden ratio's fraction spread the points over -89 to 89 degrees without a regular
// order: i = 1 gives about 21.0, i = 2 about -47.0. The list is built on first use, which is
// main's comparison, so its cost stays out of the timings.
const std::vector<float>& latitudes() {
  static const std::vector<float> v = [] {
    std::vector<float> l;
    for (std::size_t i = 1; i <= point_count; ++i)
      l.push_back(static_cast<float>(-89 + 178 * std::fmod(static_cast<double>(i) * 0.6180339887498949, 1.0)));
    return l;
  }();
  return v;
}

void highway(benchmark::State& state) {
  std::vector<float> arcs(point_count);
  for (auto _ : state) {
    benchmark::DoNotOptimize(HWY_DYNAMIC_DISPATCH(arcs_highway)(latitudes().data(), arcs.data(), point_count));
    // Makes the writes to arcs count as observed, so the compiler can't discard them.
    benchmark::ClobberMemory();
  }
  // One iteration is a whole pass of 1024 points: the time shown is per pass, the item rate per
  // point.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * point_count));
}

void intrinsics(benchmark::State& state) {
  std::vector<float> arcs(point_count);
  for (auto _ : state) {
    benchmark::DoNotOptimize(HWY_DYNAMIC_DISPATCH(arcs_intrinsics)(latitudes().data(), arcs.data(), point_count));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * point_count));
}

}  // namespace
}  // namespace lanes_bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Must come before the other dispatched calls, which on a target without the kernels would just
  // return false.
  if (!HWY_DYNAMIC_DISPATCH(lanes_bench::available)()) {
    std::printf("skipped: this processor has no AVX2 with FMA\n");
    return 0;
  }
  std::vector<float> a(lanes_bench::point_count), b(lanes_bench::point_count);
  const bool decided_a = HWY_DYNAMIC_DISPATCH(lanes_bench::arcs_highway)(lanes_bench::latitudes().data(), a.data(),
                                                                         lanes_bench::point_count);
  const bool decided_b = HWY_DYNAMIC_DISPATCH(lanes_bench::arcs_intrinsics)(lanes_bench::latitudes().data(),
                                                                            b.data(), lanes_bench::point_count);
  std::size_t differ = 0;
  // Compares bits, so 0.0 and -0.0 count as different and identical NaNs as equal. The count is
  // only reported; the timings run whatever it is.
  for (std::size_t i = 0; i < a.size(); ++i) differ += std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i]);
  std::printf("arcs of both forms: %zu of %zu differ; all decided: Highway %s, intrinsics %s\n", differ, a.size(),
              decided_a ? "yes" : "no", decided_b ? "yes" : "no");
  // Registered here and not by a static macro, so that nothing is registered when the processor
  // check fails.
  benchmark::RegisterBenchmark("arc_highway", lanes_bench::highway)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("arc_intrinsics", lanes_bench::intrinsics)->Unit(benchmark::kNanosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
#endif  // HWY_ONCE
