#pragma once
// The sine and cosine of the fast evaluation: coefficients, and the error constants
// of the two forms the kernel is built in (fast_kernel-inl.h has the code).
//
// Not the C library's functions: their results may change between versions, and the
// constants below hold only for the code they were measured on. Odd and even
// polynomials in Estrin's scheme on |t| <= pi/4 (the kernel coefficients of fdlibm,
// polynomial error below 2^-58), beyond that one subtraction from pi/2.

namespace mapconv::geodesy::fast {

// The arguments that occur: radians of |latitude| <= 92 degrees.
inline constexpr double sincos_limit = 1.61;

// The two forms of every multiply-add a*b + c the kernel writes. Fused: one rounding,
// where the processor has a correctly rounded fma (x86 FMA3, aarch64). Plain: the
// product rounds, then the sum, and each bound gains u |a b| for it (SSE2..SSE4,
// WebAssembly, whose relaxed fma may or may not fuse).
//
// Measured by tools/geodesy/sweep_functions over every float r with |r| <= 1.61,
// both signs, against the extended sine and cosine:
//   |sin - sin r| <= sin_error * u * |sin|,  |cos - cos r| <= cos_error * u * |cos|,
//   |sin k r - sin(k r)| <= sin_k_error * u * |r| for the four multiple angles.
// Each constant is the measured maximum rounded up with a margin.
struct Fused {
  static constexpr bool fused = true;
  //                                       measured  worst at r
  static constexpr double sin_error = 2.3;     //  2.1742   0.786475599 (just past pi/4)
  static constexpr double cos_error = 2.0;     //  1.9020   1.5705514
  static constexpr double sin_2_error = 6.2;   //  5.8447   0.000985868159
  static constexpr double sin_4_error = 17.2;  // 16.3068   0.0158775263
  static constexpr double sin_6_error = 29.5;  // 28.0827   0.000996642397
  static constexpr double sin_8_error = 43.0;  // 40.8769   0.000520453963
};

struct Plain {
  static constexpr bool fused = false;
  //                                       measured  worst at r
  static constexpr double sin_error = 2.3;     //  2.1849   0.787914276
  static constexpr double cos_error = 2.05;    //  1.9379   1.04351902
  static constexpr double sin_2_error = 6.2;   //  5.8447   0.000985868159
  static constexpr double sin_4_error = 17.2;  // 16.3068   0.0158775263
  static constexpr double sin_6_error = 33.5;  // 31.9166   0.000495593005
  static constexpr double sin_8_error = 43.0;  // 40.8769   0.000520453963
};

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

}  // namespace mapconv::geodesy::fast
