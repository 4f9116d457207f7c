#pragma once
// The record of the probing tracker (fast_kernel-inl.h's Probing), which evaluates every
// step of the fast kernel a second time in extended precision, lane by lane, on the
// same stored inputs: per step, how close the double value came to the extended one
// against its bound, how often the test was undecided, and how often a decided or
// exact step would have stored a float other than the extended one.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "geodesy/arithmetic.hpp"
#include "geodesy/fast_kernel.hpp"

namespace mapconv::geodesy::fast {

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
  std::array<StepRecord, static_cast<int>(Step::count)> steps{};
  // A planted fault: the bound of one step multiplied by this.
  Step planted = Step::count;
  double planted_scale = 1;

  StepRecord& at(Step s) { return steps[static_cast<int>(s)]; }
  const StepRecord& at(Step s) const { return steps[static_cast<int>(s)]; }

  // A store or an exact step: y with its bound b (0 when exact), the extended value e,
  // whether the test decided and whether float(y) is float(e).
  void see_store(Step s, double y, double b, Extended e, bool decided, bool same) {
    using std::fabs;
    using std::isnan;
    const Extended gap = fabs(Extended(y) - e);
    see(s, b, isnan(y) && isnan(e) ? 0 : static_cast<double>(gap), decided, same);
  }

  // A truncation: a claim without a bound only has to land on the same integer.
  void see_truncate(Step s, double y, double b, Extended e, bool decided) {
    using std::fabs;
    const bool same = truncate(y) == truncate_to_int32(e);
    const double gap = b == 0 && same ? 0 : static_cast<double>(fabs(Extended(y) - e));
    see(s, b, gap, decided, same);
  }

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
  // As the machine truncates: the integer indefinite when it does not fit or is NaN.
  static std::int32_t truncate(double v) {
    return v > -2147483649.0 && v < 2147483648.0 ? static_cast<std::int32_t>(v)
                                                 : std::numeric_limits<std::int32_t>::min();
  }

  void see(Step s, double b, double gap, bool decided, bool same) {
    StepRecord& r = at(s);
    ++r.tests;
    const double ratio = b > 0 ? gap / (2 * b) : gap == 0 ? 0 : INFINITY;
    if (ratio > r.worst_ratio || std::isnan(ratio)) r.worst_ratio = ratio;
    if (!decided) ++r.undecided;
    if (decided && !same) ++r.wrong;
  }
};

}  // namespace mapconv::geodesy::fast
