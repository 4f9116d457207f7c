#pragma once
// The rounding test of the fast evaluation.
//
// A stored step is evaluated in double as y, with b a first-order bound on |y - exact|,
// where exact is the real value of the step's expression on its 32-bit inputs (for
// sine, cosine and the power function: the extended library's value). Bounds follow
// three rules, u = 2^-53:
//   - a rounded operation adds u * |its result|;
//   - a sum adds its operands' bounds, a product scales each operand's bound by the
//     other operand's magnitude;
//   - an operation that is exact adds nothing, and the comment beside it says why.
// A step's inputs are stored floats and so exact: bounds never cross a store.
// The extended evaluation lies within b of exact too, to 10^-3 of b (2^-64 against
// 2^-53 an operation); testing the interval of 2b around y covers it, the
// second-order terms left out of b, and the rounding of b itself.

#include <bit>
#include <cmath>
#include <cstdint>

// The steps inline into each caller, so that a caller built for FMA gets the
// instructions and not a call into a copy built without them.
#define MAPCONV_STEP [[gnu::always_inline]] inline

namespace geodesy::fast {

inline constexpr double u = 0x1p-53;

// Whether every value within 2b of y rounds to the same 32-bit float as y, sign of zero
// included. b == 0 claims y is exact: then float(y) is the correct rounding, even on a
// midpoint. Otherwise both ends of the interval must round to float(y): rounding is
// monotone, so everything between does too. The ends are computed in double as y -+ w
// with w = 2b + 2u|y|; the extra 2u|y| covers their own rounding, so the computed ends
// lie outside the interval. The floats are compared as bits: ends on both sides of zero
// give -0 and +0 and fail, and a computed end of exactly 0 means y == w, so the whole
// interval lies on y's side. Integer comparisons keep the test free of branches.
MAPCONV_STEP bool rounds_alike(double y, double b) {
  const std::uint32_t f = std::bit_cast<std::uint32_t>(static_cast<float>(y));
  const double w = std::fma(2 * u, std::fabs(y), 2 * b);
  const std::uint32_t lo = std::bit_cast<std::uint32_t>(static_cast<float>(y - w));
  const std::uint32_t hi = std::bit_cast<std::uint32_t>(static_cast<float>(y + w));
  return (std::bit_cast<std::uint64_t>(b) == 0) | (((lo ^ f) | (hi ^ f)) == 0);
}

// Whether every value within 2b of y truncates toward zero to the same integer as y.
// a - n and n + 1 - a are exact (Sterbenz) except where a < 1/2, and there they are
// far from any 2b that occurs; the factor keeps the comparisons on the safe side.
MAPCONV_STEP bool truncates_alike(double y, double b) {
  const double a = std::fabs(y);
  const double n = std::trunc(a);
  const double wide = 2 * b * (1 + 0x1p-40);
  return b == 0 || ((n == 0 || a - n > wide) && n + 1 - a > wide);
}

// The rounding error of s = a + b (Knuth's TwoSum): 0 exactly when the sum is exact.
MAPCONV_STEP double sum_error(double a, double b, double s) {
  const double bv = s - a;
  return (a - (s - bv)) + (b - bv);
}

}  // namespace geodesy::fast
