#pragma once
// The functions the extended evaluation takes from the C library, for the portable
// extended type: each gives, on the arguments that occur, the bits that x86-64's own
// function gives on the x87 type.

#include "geodesy/soft_extended.hpp"

namespace geodesy {

// sinl and cosl: a correctly rounded evaluation, and the arguments where the x86-64
// library's result differs from it in a way that reaches a stored value, from a table.
SoftExtended sine(SoftExtended v);
SoftExtended cosine(SoftExtended v);

inline SoftExtended square_root(SoftExtended v) { return sqrt(v); }

// powl(v, 4) and powl(v, 3) on x86-64 are these products (measured, see soft_extended.cpp).
SoftExtended power_4(SoftExtended v);
SoftExtended power_3(SoftExtended v);

}  // namespace geodesy
