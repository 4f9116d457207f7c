#pragma once
// The rules of the fast evaluation's bounds (the tests themselves are in
// fast_kernel-inl.h, written once for a double and for a group of lanes).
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
//
// Every multiply-add comes in two forms (fast_sincos.hpp): fused, one rounding, or a
// rounded product and a rounded sum, whose bound has u |a b| more. Where the product is
// exact (two floats, a float times a short constant) both forms give the same double.

namespace mapconv::geodesy::fast {

inline constexpr double u = 0x1p-53;

}  // namespace mapconv::geodesy::fast
