#pragma once
// A tracker for the fast kernels that evaluates every step a second time in extended
// precision, on the same stored inputs, and keeps per step how close the double value
// came to it against its bound, how often the test was undecided, and how often a
// decided or exact step would have stored a float other than the extended one.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geodesy/fast_kernel.hpp"

namespace geodesy::fast {

struct StepRecord {
  double worst_ratio = 0;  // largest |y - ext| / 2b
  long tests = 0;          // stores and truncations seen
  long undecided = 0;
  long wrong = 0;  // decided (or claimed exact) but not the extended float or integer

  void join(const StepRecord& o) {
    worst_ratio = std::max(worst_ratio, o.worst_ratio);
    tests += o.tests;
    undecided += o.undecided;
    wrong += o.wrong;
  }
};

struct Probe {
  bool ok = true;
  std::array<StepRecord, static_cast<int>(Step::count)> steps{};
  // A planted fault: the bound of one step multiplied by this.
  Step planted = Step::count;
  double planted_scale = 1;

  StepRecord& at(Step s) { return steps[static_cast<int>(s)]; }

  template <class Ext> float store(Step s, double y, double b, Ext&& ext) {
    if (s == planted) b *= planted_scale;
    const long double e = ext();
    const float f = static_cast<float>(y);
    const bool decided = rounds_alike(y, b);
    see(s, y, b, e, decided, std::bit_cast<std::uint32_t>(f) == std::bit_cast<std::uint32_t>(static_cast<float>(e)));
    ok &= decided;
    return f;
  }
  template <class Ext> float exact(Step s, double y, Ext&& ext) {
    const long double e = ext();
    const float f = static_cast<float>(y);
    see(s, y, 0, e, true, std::bit_cast<std::uint32_t>(f) == std::bit_cast<std::uint32_t>(static_cast<float>(e)));
    return f;
  }
  template <class Ext> std::int32_t truncate(Step s, double y, double b, Ext&& ext) {
    if (s == planted) b *= planted_scale;
    const long double e = ext();
    const bool decided = truncates_alike(y, b);
    const auto n = std::fabs(y) < 0x1p31 ? static_cast<std::int32_t>(y) : 0;
    const auto ne = fabsl(e) < 0x1p31L ? static_cast<std::int32_t>(e) : 0;
    // A truncation claimed decided without a bound only has to land in the same cell.
    see(s, b == 0 && n == ne ? e : y, b, e, decided, n == ne);
    ok &= decided;
    return n;
  }
  void refuse() { ok = false; }

  void join(const Probe& o) {
    for (std::size_t i = 0; i < steps.size(); ++i) steps[i].join(o.steps[i]);
  }

  // The per-step table: only the steps the runs reached.
  void print(std::FILE* out) const {
    std::fprintf(out, "%-14s %12s %14s %10s %8s\n", "step", "tests", "max|y-ext|/2b", "undecided", "wrong");
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const StepRecord& r = steps[i];
      if (r.tests == 0) continue;
      std::fprintf(out, "%-14s %12ld %14.4f %10ld %8ld\n", step_names[i], r.tests, r.worst_ratio, r.undecided,
                   r.wrong);
    }
  }

 private:
  void see(Step s, long double y, double b, long double e, bool decided, bool same) {
    StepRecord& r = at(s);
    ++r.tests;
    const long double gap = fabsl(y - e);
    const double ratio = b > 0 ? static_cast<double>(gap / (2 * static_cast<long double>(b)))
                         : gap == 0 || (isnanl(y) && isnanl(e)) ? 0
                                                                          : INFINITY;
    if (ratio > r.worst_ratio || std::isnan(ratio)) r.worst_ratio = ratio;
    if (!decided) ++r.undecided;
    if (decided && !same) ++r.wrong;
  }
};

}  // namespace geodesy::fast
