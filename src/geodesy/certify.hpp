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

namespace geodesy::fast {

inline constexpr double u = 0x1p-53;

// Shrinks a boundary so that the rounding of the comparison cannot cross it.
inline constexpr double boundary_margin = 1 - 0x1p-48;

// Whether every value within 2b of y rounds to the same 32-bit float as y, sign of
// zero included. b == 0 claims y is exact: then float(y) is the correct rounding.
inline bool rounds_alike(double y, double b) {
  const float f = static_cast<float>(y);
  const std::uint32_t magnitude = std::bit_cast<std::uint32_t>(f) & 0x7FFFFFFFu;
  const std::uint32_t exponent = magnitude >> 23;
  // Half the spacing above |f|: 2^(exponent - 151); subnormals and zero, 2^-150.
  const double above = std::bit_cast<double>(
      std::uint64_t{(exponent == 0 ? 1 : exponent) + 1023 - 151} << 52);
  // Toward zero the spacing halves below a power of two; below a zero there is no room
  // at all, so the interval must keep y's sign.
  const bool power_of_two = (magnitude & 0x7FFFFFu) == 0 && exponent > 1;
  const double below = magnitude == 0 ? 0 : power_of_two ? above / 2 : above;
  // Exact: |f| and |y| are within half a float spacing of each other. An infinite f
  // makes it -inf and the test fails.
  const double delta = std::fabs(y) - std::fabs(static_cast<double>(f));
  const double wide = 2 * b;
  return b == 0 ||
         (delta + wide < above * boundary_margin && wide - delta < below * boundary_margin);
}

// Whether every value within 2b of y truncates toward zero to the same integer as y.
// a - n and n + 1 - a are exact (Sterbenz) except where a < 1/2, and there they are
// far from any 2b that occurs; the factor keeps the comparisons on the safe side.
inline bool truncates_alike(double y, double b) {
  const double a = std::fabs(y);
  const double n = std::trunc(a);
  const double wide = 2 * b * (1 + 0x1p-40);
  return b == 0 || ((n == 0 || a - n > wide) && n + 1 - a > wide);
}

// The rounding error of s = a + b (Knuth's TwoSum): 0 exactly when the sum is exact.
inline double sum_error(double a, double b, double s) {
  const double bv = s - a;
  return (a - (s - bv)) + (b - bv);
}

}  // namespace geodesy::fast
