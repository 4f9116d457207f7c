#pragma once
// The parts of the portable sine and cosine that the table's sweep and the tests need:
// the correctly rounded evaluation on its own, whether it could decide the rounding,
// and the table of the x86-64 library's results that replace it.

#include <cstdint>
#include <span>

#include "geodesy/soft_extended.hpp"

namespace mapconv::geodesy::soft_sincos {

struct Rounded {
  SoftExtended value;
  // False when the approximation lies too near a halfway point to tell the rounding;
  // value is then the nearer side of the approximation, and the sweep records the
  // argument.
  bool decided;
};

// Correctly rounded to 64 bits, nearest-even, without the table; the special values
// as the x86-64 library gives them.
Rounded sine_rounded(SoftExtended x);
Rounded cosine_rounded(SoftExtended x);

// An argument, positive, and the library's result for it. The functions are odd and
// even, on x86-64 as here, so a negative argument uses the entry of its magnitude.
struct Recorded {
  std::uint16_t sign_exponent;
  std::uint64_t significand;
  std::uint16_t result_sign_exponent;
  std::uint64_t result_significand;
};

// Sorted by argument (sign_exponent, then significand).
std::span<const Recorded> sine_table();
std::span<const Recorded> cosine_table();

}  // namespace mapconv::geodesy::soft_sincos
