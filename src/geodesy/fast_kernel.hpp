#pragma once
// The fast evaluation: every step of the extended evaluation in double, each stored
// step with its bound and rounding test (certify.hpp). The steps are templates over a
// Tracker that sees every store:
//
//   float store(Step, double y, double b, Ext ext)   test the rounding, give float(y)
//   float exact(Step, double y, Ext ext)             y is exact: float(y), no test
//   std::int32_t truncate(Step, double y, double b, Ext ext)   test, give y truncated
//   void refuse()                                    an input the analysis does not hold for
//
// ext() gives the extended evaluation's value of the same step on the same stored
// inputs; only an instrumented tracker calls it. The plain tracker (Decided) keeps one
// flag: when it ends false, the caller converts the point with the extended evaluation.
// The constants are the standard record's; callers make sure k is that record.
//
// Exactness claims used below: a float has 24 significant bits, a double 53, so a
// product of two floats (48 bits) is exact, and so is a float times a small integer
// constant when the bits fit. Extended has 64 bits, so what is exact in double is
// exact there too and rounds to the same float.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geodesy/certify.hpp"
#include "geodesy/constants.hpp"
#include "geodesy/fast_sincos.hpp"

namespace geodesy::fast {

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

// The tracker of the conversions themselves: were all roundings decided?
struct Decided {
  bool ok = true;
  template <class Ext> MAPCONV_STEP float store(Step, double y, double b, Ext&&) {
    ok &= rounds_alike(y, b);
    return static_cast<float>(y);
  }
  template <class Ext> MAPCONV_STEP float exact(Step, double y, Ext&&) { return static_cast<float>(y); }
  template <class Ext> MAPCONV_STEP std::int32_t truncate(Step, double y, double b, Ext&&) {
    ok &= truncates_alike(y, b);
    return std::fabs(y) < 0x1p31 ? static_cast<std::int32_t>(y) : 0;
  }
  void refuse() { ok = false; }
};

// The ranges the analysis holds for. Outside them, or for NaN, the extended evaluation
// converts: |latitude| <= 92 keeps every radian argument within the measured sines;
// |longitude| <= 190 keeps zones 0..62 and |p| <= 25300 s; zones 0..61 and northings and
// eastings within 10^7 m keep the footpoint within 92 degrees and |x| <= 1.7.
MAPCONV_STEP bool arc_applies(float latitude) { return std::fabs(latitude) <= 92; }
MAPCONV_STEP bool forward_applies(float latitude, float longitude) {
  return std::fabs(latitude) <= 92 && std::fabs(longitude) <= 190;
}
MAPCONV_STEP bool inverse_applies(std::int32_t zone, float northing, float easting) {
  return zone >= 0 && zone <= 61 && std::fabs(northing) <= 1e7f && std::fabs(easting) <= 1e7f;
}

// ---- meridian arc ---------------------------------------------------------------------

// The arc from r = float(latitude * pi/180) and its sine and cosine, which the forward
// direction shares with its own functions of the latitude.
template <class Tracker>
MAPCONV_STEP float arc(Tracker& t, float latitude, float r, SinCos sc) {
  using namespace constants;
  using X = long double;
  const double lat = latitude;
  const ArcSines k = arc_sines(sc);
  const double abs_r = std::fabs(r);

  // S = latitude * 111132.086 - sin 2r * 16216.944 + sin 4r * 17.209356.
  // latitude * 111132.086 is two floats; each fma rounds once.
  const double s_a = std::fma(-k.sin_2, arc_sin_2r, lat * arc_per_degree);
  const double s_y = std::fma(k.sin_4, arc_sin_4r, s_a);
  const double s_b = u * (abs_r * (sin_2_error * arc_sin_2r + sin_4_error * arc_sin_4r) +
                          std::fabs(s_a) + std::fabs(s_y));
  const float s = t.store(Step::arc_s, s_y, s_b, [&] {
    return X{latitude} * arc_per_degree - std::sin(2 * X{r}) * arc_sin_2r +
           std::sin(4 * X{r}) * arc_sin_4r;
  });

  // M = (S - sin 6r * 0.022723 + sin 8r * 3.2e-05) * k0.
  const double m_a = std::fma(-k.sin_6, arc_sin_6r, s);
  const double m_c = std::fma(k.sin_8, arc_sin_8r, m_a);
  const double m_y = m_c * scale_factor;
  const double m_b = u * (scale_factor * (abs_r * (sin_6_error * arc_sin_6r + sin_8_error * arc_sin_8r) +
                                          std::fabs(m_a) + std::fabs(m_c)) +
                          std::fabs(m_y));
  return t.store(Step::arc_m, m_y, m_b, [&] {
    return (X{s} - std::sin(6 * X{r}) * arc_sin_6r + std::sin(8 * X{r}) * arc_sin_8r) * scale_factor;
  });
}

template <class Tracker>
MAPCONV_STEP float arc(Tracker& t, float latitude) {
  using X = long double;
  if (!arc_applies(latitude)) t.refuse();
  // r = latitude * pi/180: two floats.
  const float r = t.exact(Step::arc_r, double{latitude} * constants::degrees_to_radians,
                          [&] { return X{latitude} * constants::degrees_to_radians; });
  return arc(t, latitude, r, sin_cos(r));
}

// ---- geographic to U.T.M. ----------------------------------------------------------------

struct Grid {
  std::int32_t zone;
  float northing, easting;
};

// The steps of the latitude alone, shared by the sweeps.
struct LatitudeTerms {
  float s, c, s2, c2, c4, nu, q, r, f;
};

// phi r = latitude * pi/180 (two floats, exact), the arc's r too.
template <class Tracker>
MAPCONV_STEP float forward_phi_r(Tracker& t, float latitude) {
  return t.exact(Step::phi_r, double{latitude} * constants::degrees_to_radians,
                 [&] { return static_cast<long double>(latitude) * constants::degrees_to_radians; });
}

template <class Tracker>
MAPCONV_STEP LatitudeTerms forward_latitude_terms(Tracker& t, float phi_r, SinCos sc) {
  using namespace constants;
  using X = long double;
  LatitudeTerms v;
  v.s = t.store(Step::sin, sc.sin, sin_error * u * std::fabs(sc.sin), [&] { return std::sin(X{phi_r}); });
  v.c = t.store(Step::cos, sc.cos, cos_error * u * std::fabs(sc.cos), [&] { return std::cos(X{phi_r}); });
  // Squares of floats.
  v.s2 = t.exact(Step::s2, double{v.s} * v.s, [&] { return X{v.s} * v.s; });
  v.c2 = t.exact(Step::c2, double{v.c} * v.c, [&] { return X{v.c} * v.c; });
  v.c4 = t.exact(Step::c4, double{v.c2} * v.c2, [&] { return X{v.c2} * v.c2; });

  // nu = a / sqrt(1 - e^2 s2): e^2 s2 is two floats; the difference, the root and the
  // quotient round, and the root halves its argument's error: 2.5u.
  const double nu_y = semi_major_axis / std::sqrt(1 - eccentricity_squared * double{v.s2});
  v.nu = t.store(Step::nu, nu_y, 2.5 * u * nu_y, [&] {
    return X{semi_major_axis} / std::sqrt(X{one} - X{eccentricity_squared} * v.s2);
  });

  // q = e'^2 c2 and r = 2q: two floats, a doubling.
  v.q = t.exact(Step::q, double{second_eccentricity_squared} * v.c2,
                [&] { return X{second_eccentricity_squared} * v.c2; });
  v.r = t.exact(Step::r, double{v.q} * 2, [&] { return X{v.q} * 2; });

  // F = r r + 9q - s2 / c2 + 5: 9q is exact (28 bits), the fma, the quotient and both
  // sums round.
  const double f_a = std::fma(double{v.r}, v.r, 9 * double{v.q});
  const double f_t = double{v.s2} / v.c2;
  const double f_c = f_a - f_t;
  const double f_y = f_c + 5;
  const double f_b = u * (std::fabs(f_a) + std::fabs(f_t) + std::fabs(f_c) + std::fabs(f_y));
  v.f = t.store(Step::f, f_y, f_b, [&] { return X{v.r} * v.r + X{v.q} * 9 - X{v.s2} / v.c2 + 5; });
  return v;
}

template <class Tracker>
MAPCONV_STEP LatitudeTerms forward_latitude_terms(Tracker& t, float latitude) {
  const float phi_r = forward_phi_r(t, latitude);
  return forward_latitude_terms(t, phi_r, sin_cos(phi_r));
}

template <class Tracker>
MAPCONV_STEP Grid forward(Tracker& t, float latitude, float longitude) {
  using namespace constants;
  using X = long double;
  if (!forward_applies(latitude, longitude)) t.refuse();
  const double lon = longitude;
  Grid out;

  // Zone quotient z = (186 - lon) / 6: the difference and the quotient round. It is
  // exact when the difference is (TwoSum) and 6 divides it (fma residual); then it can
  // sit on an integer or a float midpoint and must be taken as it is.
  const double z_a = 186 - lon;
  const double z_y = z_a / zone_width;
  const bool z_exact = sum_error(186, -lon, z_a) == 0 && std::fma(z_y, 6.0, -z_a) == 0;
  const double z_b = z_exact ? 0 : u * (std::fabs(z_a) / 6 + std::fabs(z_y));
  const float z = t.store(Step::zone_quotient, z_y, z_b, [&] { return (186 - X{longitude}) / zone_width; });
  // Truncating a stored float is exact; |z| < 63 within the guards.
  out.zone = static_cast<std::int32_t>(std::fabs(z) < 1e6f ? z : 0);
  const float lambda0 = static_cast<float>(183 - 6 * out.zone);

  // A = 360 + lon: exact for |lon| >= 2^-20 (from 2^8 down to 2^-43, 52 bits); below,
  // it rounds to 360 in both evaluations and the test sees that.
  const double a_y = 360 + lon;
  const float a = t.store(Step::longitude_sum, a_y, std::fabs(lon) >= 0x1p-20 ? 0 : u * a_y,
                          [&] { return X{full_circle} + longitude; });
  // B = 360 + lambda0 is a whole number. B - A: floats below 2^10 with spacing at least
  // 2^-16 (A >= 170), 26 bits; times 3600 (8 bits after its power of two): exact.
  const float p = t.exact(Step::p, ((360 + double{lambda0}) - a) * seconds_per_degree, [&] {
    const float b = static_cast<float>(X{full_circle} + lambda0);
    return (X{b} - a) * seconds_per_degree;
  });

  const float phi_r = forward_phi_r(t, latitude);
  const SinCos sc = sin_cos(phi_r);
  const LatitudeTerms v = forward_latitude_terms(t, phi_r, sc);
  const float m = arc(t, latitude, phi_r, sc);

  // N1 = (sin 1")^2 k0 nu s c p p / 2 + M. Regrouped: (sin 1")^2 k0, s c and p p are
  // products of two floats; two products round, then the fma (nu / 2 is exact).
  const double n1_q = (double{sin_squared_one_second} * scale_factor) * (double{v.s} * v.c) * (double{p} * p);
  const double n1_y = std::fma(n1_q, 0.5 * v.nu, m);
  const double n1_b = u * (2 * std::fabs(n1_q * 0.5 * v.nu) + std::fabs(n1_y));
  const float n1 = t.store(Step::n1, n1_y, n1_b, [&] {
    return X{sin_squared_one_second} * scale_factor * v.nu * v.s * v.c * p * p * 0.5f + m;
  });

  // T4 = (p sin 1")^4 k0 nu c c2 s / 24. p sin 1" is two floats; its square and the
  // square of that round (3u for the fourth power); c s and c2 k0 are two floats each,
  // and four products round, 1/24 is within u (5u). The extended power function adds
  // its own error.
  const double p_s = double{p} * sin_one_second;
  const double p_s2 = p_s * p_s;
  const double p4 = p_s2 * p_s2;
  const double t4_y = p4 * (double{v.c} * v.s) * (double{v.c2} * scale_factor) * v.nu * (1.0 / 24);
  const float t4 = t.store(Step::t4, t4_y, (8 * u + pow_4_error * u_extended) * std::fabs(t4_y), [&] {
    const X p4e = std::pow(X{p} * sin_one_second, X{4});
    return p4e * scale_factor * v.nu * v.c * v.c2 * v.s / 24;
  });

  // northing = T4 F + N1: T4 F is two floats, the fma rounds once.
  const double nt_y = std::fma(double{t4}, v.f, n1);
  out.northing = t.store(Step::northing, nt_y, u * std::fabs(nt_y), [&] { return X{t4} * v.f + n1; });

  // Easting. u = sin 1" p: two floats.
  const float us = t.exact(Step::u_p, double{sin_one_second} * p, [&] { return X{sin_one_second} * p; });
  // First factor (e'^2 c4 + c2 - s2) (u u) + 6: e'^2 c4 and u u are two floats each; both
  // sums and the fma round.
  const double e_a = double{second_eccentricity_squared} * v.c4 + v.c2;
  const double e_b = e_a - v.s2;
  const double e_uu = double{us} * us;
  const double e_f = std::fma(e_b, e_uu, 6.0);
  // Second factor sin 1" k0 nu c p / 6: sin 1" k0 and c p are two floats each; three
  // products round and 1/6 is within u.
  const double e_g = (double{sin_one_second} * scale_factor) * (double{v.c} * p) * v.nu * (1.0 / 6);
  const double e_y = std::fma(e_f, e_g, 500000.0);
  const double e_bound = u * (std::fabs(e_g) * (e_uu * (std::fabs(e_a) + std::fabs(e_b)) + std::fabs(e_f)) +
                              4 * std::fabs(e_f * e_g) + std::fabs(e_y));
  out.easting = t.store(Step::easting, e_y, e_bound, [&] {
    return ((X{second_eccentricity_squared} * v.c4 + v.c2 - v.s2) * (X{us} * us) + zone_width) *
               (X{sin_one_second} * scale_factor * v.nu * v.c * p / zone_width) +
           500000;
  });
  return out;
}

// ---- U.T.M. to geographic ----------------------------------------------------------------

// The arcs of whole degrees -127..127, as the extended evaluation gives them, the
// stored arc of each degree Dm = arc(g + 1) - arc(g) and its reciprocal.
struct ArcTable {
  static constexpr int lowest = -127, highest = 127;
  float arc[highest - lowest + 1];
  float dm[highest - lowest];
  double inv_dm[highest - lowest];
};

template <class Tracker>
MAPCONV_STEP float footpoint(Tracker& t, const ArcTable& table, float northing) {
  using X = long double;
  const double n = northing;

  // The estimate n / 110523 + 1, truncated: the quotient and the sum round. Exact when
  // the quotient is (fma residual) and the sum is (TwoSum): a northing of a whole number
  // of 110523 m sits on an integer and must be taken as it is.
  // Near N = 0 the sum sits next to the integer 1 however small N is. Rounding cannot
  // carry it across 1, so the sign decides: from N >= 0 it truncates to 1; from N < 0 to
  // 0 once |q| exceeds the extended spacing below 1 (2^-65), and closer than 2^-60 the
  // conversion is left to the extended evaluation. y then only names the cell.
  // The quotient as a product with 1/110523 (within u): 2u.
  const double e_q = n * (1.0 / 110523);
  const bool near_zero = std::fabs(e_q) < 0.5;
  const double e_y = near_zero ? (n >= 0 ? 1.5 : 0.5) : e_q + 1;
  const bool e_exact = near_zero ? n >= 0 || e_q < -0x1p-60
                                 : std::fma(e_q, 110523.0, -n) == 0 && sum_error(e_q, 1, e_y) == 0;
  const double e_b = e_exact ? 0 : near_zero ? 1 : u * (2 * std::fabs(e_q) + std::fabs(e_y));
  const std::int32_t k = t.truncate(Step::estimate, e_y, e_b, [&] { return X{northing} / 110523 + 1; });

  // The search compares with the extended evaluation's own arcs of whole degrees.
  // Within the domain it steps down twice at most: two steps without a branch, then
  // the loop for the rest.
  int g = std::clamp(k - 1, ArcTable::lowest + 2, ArcTable::highest - 1);
  g -= northing < table.arc[g - ArcTable::lowest];
  g -= northing < table.arc[g - ArcTable::lowest];
  while (g > ArcTable::lowest && northing < table.arc[g - ArcTable::lowest]) --g;
  if (g <= ArcTable::lowest || k - 1 < ArcTable::lowest + 2) t.refuse();
  const int i = g - ArcTable::lowest;
  const float phi0 = static_cast<float>(g), m0 = table.arc[i], dm = table.dm[i];
  const double inv_dm = table.inv_dm[i];

  // phi a = (N - M0) / Dm + phi0: the difference rounds, the reciprocal is within u,
  // the fma rounds once.
  const double a_d = n - m0;
  const double a_y = std::fma(a_d, inv_dm, double{phi0});
  const float phi_a = t.store(Step::phi_a, a_y, u * (2 * std::fabs(a_d * inv_dm) + std::fabs(a_y)),
                              [&] { return (X{northing} - m0) / dm + phi0; });
  const float m_a = arc(t, phi_a);

  // phi' = (N - Ma) / Dm + phi a: the same Dm, the same bound.
  const double f_d = n - m_a;
  const double f_y = std::fma(f_d, inv_dm, double{phi_a});
  return t.store(Step::phi_f, f_y, u * (2 * std::fabs(f_d * inv_dm) + std::fabs(f_y)),
                 [&] { return (X{northing} - m_a) / dm + phi_a; });
}

// The steps of the footpoint latitude alone, shared by the sweeps.
struct FootpointTerms {
  float s, c, s2, c2, c4, sec, sec2, nu, w, t, h, v;
};

template <class Tracker>
MAPCONV_STEP FootpointTerms inverse_latitude_terms(Tracker& t, float phi_f) {
  using namespace constants;
  using X = long double;
  FootpointTerms v;

  const float phi_r = t.exact(Step::inv_phi_r, double{degrees_to_radians} * phi_f,
                              [&] { return X{degrees_to_radians} * phi_f; });
  const SinCos sc = sin_cos(phi_r);
  v.s = t.store(Step::inv_sin, sc.sin, sin_error * u * std::fabs(sc.sin), [&] { return std::sin(X{phi_r}); });
  v.c = t.store(Step::inv_cos, sc.cos, cos_error * u * std::fabs(sc.cos), [&] { return std::cos(X{phi_r}); });
  v.s2 = t.exact(Step::inv_s2, double{v.s} * v.s, [&] { return X{v.s} * v.s; });
  v.c2 = t.exact(Step::inv_c2, double{v.c} * v.c, [&] { return X{v.c} * v.c; });
  v.c4 = t.exact(Step::inv_c4, double{v.c2} * v.c2, [&] { return X{v.c2} * v.c2; });
  // sec = 1 / c: one rounding. sec2: a square.
  const double sec_y = 1 / double{v.c};
  v.sec = t.store(Step::sec, sec_y, u * std::fabs(sec_y), [&] { return X{one} / v.c; });
  v.sec2 = t.exact(Step::sec2, double{v.sec} * v.sec, [&] { return X{v.sec} * v.sec; });
  // nu as in the forward direction.
  const double nu_y = semi_major_axis / std::sqrt(1 - eccentricity_squared * double{v.s2});
  v.nu = t.store(Step::inv_nu, nu_y, 2.5 * u * nu_y, [&] {
    return X{semi_major_axis} / std::sqrt(X{one} - X{eccentricity_squared} * v.s2);
  });

  // w = e'^2 c2 + 1: two floats, then the sum rounds.
  const double w_y = double{second_eccentricity_squared} * v.c2 + 1;
  v.w = t.store(Step::w, w_y, u * w_y, [&] { return X{second_eccentricity_squared} * v.c2 + one; });

  // T = (1 - 2 s2) 6e'^2 + 3 sec2 + 2: 2 s2, 6e'^2 (26 bits) and 3 sec2 (26 bits) are
  // exact; the difference, the fma and the sum round.
  const double t_a = 1 - 2 * double{v.s2};
  const double t_c = std::fma(t_a, 6 * double{second_eccentricity_squared}, 3 * double{v.sec2});
  const double t_y = t_c + 2;
  const double t_b = u * (6 * second_eccentricity_squared * std::fabs(t_a) + std::fabs(t_c) + std::fabs(t_y));
  v.t = t.store(Step::t, t_y, t_b, [&] {
    return (1 - X{v.s2} * 2) * second_eccentricity_squared * 6 + X{v.sec2} * 3 + 2;
  });

  // h = e'^2 c4: two floats.
  v.h = t.exact(Step::h, double{second_eccentricity_squared} * v.c4,
                [&] { return X{second_eccentricity_squared} * v.c4; });

  // V = (T - (3 c2 s2 + h) 3e'^2) / 12: c2 s2 is two floats and 3 c2 s2 50 bits, 3e'^2
  // 26 bits; both fmas and the product with 1/12 round, and 1/12 is within u.
  const double v_a = std::fma(double{v.c2} * v.s2, 3.0, double{v.h});
  const double v_c = std::fma(-v_a, 3 * double{second_eccentricity_squared}, double{v.t});
  const double v_y = v_c * (1.0 / 12);
  const double v_b = u * (3 * second_eccentricity_squared * std::fabs(v_a) + std::fabs(v_c) + 2 * std::fabs(v_y));
  v.v = t.store(Step::v, v_y, v_b, [&] {
    return (X{v.t} - (X{v.c2} * v.s2 * 3 + v.h) * second_eccentricity_squared * 3) / 12;
  });
  return v;
}

struct Geographic {
  float latitude, longitude;
};

template <class Tracker>
MAPCONV_STEP Geographic inverse_series(Tracker& t, std::int32_t zone, float phi_f, float easting) {
  using namespace constants;
  using X = long double;
  Geographic out;
  const float lambda0 = static_cast<float>(183 - 6 * std::int64_t{zone});
  const FootpointTerms v = inverse_latitude_terms(t, phi_f);

  // x = (E - 500000) / (k0 nu): k0 nu is two floats; the difference and the quotient
  // round. x2: a square.
  const double x_y = (double{easting} - 500000) / (double{scale_factor} * v.nu);
  const float x = t.store(Step::x, x_y, 2 * u * std::fabs(x_y),
                          [&] { return (X{easting} - 500000) / (X{scale_factor} * v.nu); });
  const float x2 = t.exact(Step::x2, double{x} * x, [&] { return X{x} * x; });

  // latitude = phi' - (w - x2 V) x2 (s / (sin 1" c 7200)). sin 1" 7200 is 32 bits. The
  // first fma, the product with x2 (2u in all), the denominator and the quotient (2u),
  // and the last fma round.
  const double l_a = std::fma(-double{x2}, v.v, v.w);
  const double l_b = l_a * x2;
  const double l_q = double{v.s} / ((double{sin_one_second} * 7200) * v.c);
  const double l_y = std::fma(-l_b, l_q, double{phi_f});
  out.latitude = t.store(Step::latitude, l_y, u * (4 * std::fabs(l_b * l_q) + std::fabs(l_y)), [&] {
    return X{phi_f} - (X{v.w} - X{x2} * v.v) * x2 * (X{v.s} / (X{sin_one_second} * v.c * 7200));
  });

  // d lambda = (6x - x^3 (h + s2 + 1) sec2) (sec / (sin 1" 21600)). 6x and sin 1" 21600
  // (34 bits) are exact; x x is two floats and x^3 rounds once, and the extended power
  // function adds its error. The two sums and the product with x^3 (4u with x^3's), the
  // fma, sec times the reciprocal (the reciprocal within u) and the last product round.
  const double x3 = (double{x} * x) * x;
  const double d_b = (double{v.h} + v.s2) + 1;
  const double d_c = x3 * d_b;
  const double d_e = std::fma(-d_c, v.sec2, 6 * double{x});
  const double d_q = double{v.sec} * (1 / (double{sin_one_second} * 21600));
  const double d_y = d_e * d_q;
  const double d_bound = (4 * u + pow_3_error * u_extended) * std::fabs(d_c * v.sec2 * d_q) + 4 * u * std::fabs(d_y);
  const float d_lambda = t.store(Step::d_lambda, d_y, d_bound, [&] {
    const X x3e = std::pow(X{x}, X{3});
    return (X{x} * 6 - x3e * (X{v.h} + v.s2 + 1) * v.sec2) * (X{v.sec} / (X{sin_one_second} * 21600));
  });

  // longitude = lambda0 - d lambda: lambda0 is a whole number below 2^8, so for
  // 2^-21 <= |d lambda| < 2^53 the difference has at most 53 bits and is exact.
  const double o_y = double{lambda0} - d_lambda;
  const double abs_d = std::fabs(d_lambda);
  const bool o_exact = abs_d == 0 || (abs_d >= 0x1p-21 && abs_d < 0x1p53);
  out.longitude = t.store(Step::longitude, o_y, o_exact ? 0 : u * std::fabs(o_y),
                          [&] { return X{lambda0} - d_lambda; });
  return out;
}

template <class Tracker>
MAPCONV_STEP Geographic inverse(Tracker& t, const ArcTable& table, std::int32_t zone, float northing, float easting) {
  if (!inverse_applies(zone, northing, easting)) t.refuse();
  const float phi_f = footpoint(t, table, northing);
  return inverse_series(t, zone, phi_f, easting);
}

}  // namespace geodesy::fast
