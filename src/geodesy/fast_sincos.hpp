#pragma once
// Sine and cosine in double for the fast evaluation, and the multiple-angle sines of
// the meridian arc, with their measured error constants.
//
// Not the C library's: its results may change between versions, and the constants
// below hold only for the code they were measured on. Odd and even polynomials with
// FMA Horner steps on |t| <= pi/4 (the kernel coefficients of fdlibm, polynomial error
// below 2^-58), beyond that one subtraction from pi/2. Every fma is written out: the
// build keeps -ffp-contract=off, so nothing else fuses.

#include <cmath>

#include "geodesy/certify.hpp"

namespace geodesy::fast {

// The arguments that occur: radians of |latitude| <= 92 degrees.
inline constexpr double sincos_limit = 1.61;

// Measured by tools/geodesy/sweep_functions over every float r with |r| <= 1.61,
// against sinl and cosl (the extended evaluation's own functions), both signs:
//   |sin - sinl(r)| <= sin_error * |sin|,  |cos - cosl(r)| <= cos_error * |cos|,
//   |sin k r - sinl(k r)| <= sin_k_error * |r| for the four multiple angles.
// Each constant is the measured maximum, in units of u = 2^-53, rounded up with a
// margin (measured values beside them).
//                                        measured  worst at r
inline constexpr double sin_error = 2.3;    //  2.1826   0.785464406 (just past pi/4)
inline constexpr double cos_error = 2.0;    //  1.9020   1.5705514
inline constexpr double sin_2_error = 6.2;  //  5.8447   0.000985868159
inline constexpr double sin_4_error = 17.2; // 16.3068   0.0158775263
inline constexpr double sin_6_error = 29.5; // 28.0827   0.000996642397
inline constexpr double sin_8_error = 43.0; // 40.8769   0.000520453963

// fdlibm's __kernel_sin and __kernel_cos coefficients.
inline constexpr double sin_poly[6] = {-1.66666666666666324348e-01, 8.33333333332248946124e-03,
                                       -1.98412698298579493134e-04, 2.75573137070700676789e-06,
                                       -2.50507602534068634195e-08, 1.58969099521155010221e-10};
inline constexpr double cos_poly[6] = {4.16666666666666019037e-02, -1.38888888888741095749e-03,
                                       2.48015872894767294178e-05, -2.75573143513906633035e-07,
                                       2.08757232129817482790e-09, -1.13596475577881948265e-11};
// pi/2 as hi + lo; hi - a is exact by Sterbenz for a in [pi/4, pi].
inline constexpr double half_pi_hi = 0x1.921fb54442d18p0, half_pi_lo = 0x1.1a62633145c07p-54;
inline constexpr double quarter_pi = 0x1.921fb54442d18p-1;

struct SinCos {
  double sin, cos;
};

// sin r and cos r for |r| <= 1.61.
MAPCONV_STEP SinCos sin_cos(double r) {
  const double a = std::fabs(r);
  const bool reduced = a > quarter_pi;
  const double t = reduced ? (half_pi_hi - a) + half_pi_lo : a;
  const double z = t * t;
  const double* s = sin_poly;
  const double* c = cos_poly;
  const double ps = std::fma(z, std::fma(z, std::fma(z, std::fma(z, std::fma(z, s[5], s[4]), s[3]), s[2]), s[1]), s[0]);
  const double pc = std::fma(z, std::fma(z, std::fma(z, std::fma(z, std::fma(z, c[5], c[4]), c[3]), c[2]), c[1]), c[0]);
  const double sin_t = std::fma(t * z, ps, t);
  const double cos_t = std::fma(z * z, pc, std::fma(-0.5, z, 1.0));
  // copysign keeps sin(-0) = -0, as sinl gives it.
  return {std::copysign(reduced ? cos_t : sin_t, r), reduced ? sin_t : cos_t};
}

struct ArcSines {
  double sin_2, sin_4, sin_6, sin_8;
};

// sin 2r, 4r, 6r, 8r from sin r and cos r by double-angle formulas. Doubling is exact.
MAPCONV_STEP ArcSines arc_sines(SinCos r) {
  const double sin_2 = 2 * r.sin * r.cos;
  const double cos_2 = std::fma(-2 * r.sin, r.sin, 1.0);
  const double sin_4 = 2 * sin_2 * cos_2;
  const double cos_4 = std::fma(-2 * sin_2, sin_2, 1.0);
  const double sin_6 = std::fma(sin_4, cos_2, cos_4 * sin_2);
  const double sin_8 = 2 * sin_4 * cos_4;
  return {sin_2, sin_4, sin_6, sin_8};
}

}  // namespace geodesy::fast
