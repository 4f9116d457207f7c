#pragma once
// What the fast evaluation's two forms share (the steps themselves are in
// fast_kernel-inl.h, once for every number type and every Highway target): the names
// of its steps, the domain it was analysed for, the whole-degree arcs of the footpoint
// search and the measured error of the extended power function.
//
// The steps are templates over a Tracker that sees every store:
//
//   R store(Step, R y, R b, Ext ext)      test the rounding, give float(y) as a double
//   R exact(Step, R y, Ext ext)           y is exact: float(y), no test
//   R truncate(Step, R y, R b, Ext ext)   test, give y truncated toward zero
//   void require(Bool applies)            false: an input the analysis does not hold for
//
// where R is a double or a group of lanes (lane_group-inl.h). ext(x) gives the extended
// evaluation's value of the same step on the same stored inputs, x turning each of
// them into mapconv::geodesy::Extended; only the probe calls it, so the plain tracker never
// instantiates the extended arithmetic. The plain tracker (Decided) keeps one flag a
// lane: where it ends false, the caller converts the point with the extended
// evaluation. The constants are the standard record's; callers make sure k is that
// record.
//
// Exactness claims used in the steps: a float has 24 significant bits, a double 53, so
// a product of two floats (48 bits) is exact, and so is a float times a small integer
// constant when the bits fit. Extended has 64 bits, so what is exact in double is
// exact there too and rounds to the same float.

#include <cstdint>

namespace mapconv::geodesy::fast {

// The extended power function's own error, relative, in units of 2^-64. Measured by
// tools/geodesy/sweep_functions over every reachable float argument (p * sin 1" for
// |p| <= 25300 seconds; x for |x| <= 1.7), rounded up with a margin.
//                                        measured  worst at
inline constexpr double pow_4_error = 1.5;   // 1.2407   p = 8.94570723e-40
inline constexpr double pow_3_error = 1.25;  // 1.0000   x = 3.70257666e-39
inline constexpr double u_extended = 0x1p-64;

// Every step, for the trackers that report per step.
enum class Step : int {
  // meridian arc
  arc_r, arc_s, arc_m,
  // geographic to U.T.M.
  zone_quotient, longitude_sum, p, phi_r, sin, cos, s2, c2, c4, nu,
  n1, t4, q, r, f, northing, u_p, easting,
  // U.T.M. to geographic: footpoint
  estimate, phi_a, phi_f,
  // and series
  inv_phi_r, inv_sin, inv_cos, inv_s2, inv_c2, inv_c4, sec, sec2, inv_nu, x, x2, w, t, h, v,
  latitude, d_lambda, longitude,
  count
};

inline constexpr const char* step_names[] = {
    "arc r", "arc S", "arc M",
    "zone quotient", "360 + lon", "p", "phi r", "sin", "cos", "s2", "c2", "c4", "nu",
    "N1", "T4", "q", "r", "F", "northing", "u", "easting",
    "estimate", "phi a", "phi'",
    "phi r (inv)", "sin (inv)", "cos (inv)", "s2 (inv)", "c2 (inv)", "c4 (inv)", "sec", "sec2",
    "nu (inv)", "x", "x2", "w", "T", "h", "V",
    "latitude", "d lambda", "longitude",
};
static_assert(sizeof step_names / sizeof step_names[0] == static_cast<int>(Step::count));

// The ranges the analysis holds for. Outside them, or for NaN, the extended evaluation
// converts: |latitude| <= 92 keeps every radian argument within the measured sines;
// |longitude| <= 190 keeps zones 0..62 and |p| <= 25300 s; zones 0..61 and northings and
// eastings within 10^7 m keep the footpoint within 92 degrees and |x| <= 1.7.
inline constexpr double latitude_limit = 92, longitude_limit = 190;
inline constexpr double lowest_zone = 0, highest_zone = 61, grid_limit = 1e7;

// The arcs of whole degrees -127..127, as the extended evaluation gives them, the
// stored arc of each degree Dm = arc(g + 1) - arc(g) and its reciprocal.
struct ArcTable {
  static constexpr int lowest = -127, highest = 127;
  float arc[highest - lowest + 1];
  float dm[highest - lowest];
  double inv_dm[highest - lowest];
};

// A conversion's results through the fast evaluation, as the public functions give them.
struct Grid {
  std::int32_t zone;
  float northing, easting;
};

struct Geographic {
  float latitude, longitude;
};

}  // namespace mapconv::geodesy::fast
