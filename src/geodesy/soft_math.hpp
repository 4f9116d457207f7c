#pragma once
// The functions the extended evaluation takes from the C library, for the portable
// extended type: each gives, on the arguments that occur, the bits that x86-64's own
// function gives on the x87 type.

#include "geodesy/soft_extended.hpp"

namespace mapconv::geodesy {

// sinl and cosl: a correctly rounded evaluation, and the arguments where the x86-64
// library's result differs from it in a way that reaches a stored value, from a table.
SoftExtended sine(SoftExtended v);
SoftExtended cosine(SoftExtended v);

inline SoftExtended square_root(SoftExtended v) { return sqrt(v); }

// powl(v, 3) on x86-64 is v * (v * v), each product rounded: the same bits on 10^9
// arguments. powl(v, 4) goes through a logarithm and the x87's f2xm1, which no sequence
// of rounded operations reproduces (and which need not agree between x87 makers): it is
// within one unit in the last place of v^4, and power_4 is v^4 rounded once, equal to
// it on 90.6% of floats. Where they differ, a stored value changes only if the step's
// result lies that close to a float's rounding boundary (counts in soft_extended.cpp).
SoftExtended power_4(SoftExtended v);
SoftExtended power_3(SoftExtended v);

}  // namespace mapconv::geodesy
