// The fast evaluation of fast_kernel.hpp lane for lane: the same operations in the same
// order on every lane of a group, so each lane computes the very doubles of the scalar
// steps (the measured sine and cosine constants hold only for those), the same bounds and
// the same decisions. Why each bound is what it is, and why each untested step is exact,
// is written beside the scalar step of the same name. Per-target header: included once
// per Highway target, inside that target's namespace; only targets with fused
// multiply-adds may use it.

#if defined(MAPCONV_GEODESY_FAST_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef MAPCONV_GEODESY_FAST_LANES_INL_H_
#undef MAPCONV_GEODESY_FAST_LANES_INL_H_
#else
#define MAPCONV_GEODESY_FAST_LANES_INL_H_
#endif

#include <hwy/highway.h>

#include "geodesy/certify.hpp"
#include "geodesy/constants.hpp"
#include "geodesy/fast_kernel.hpp"
#include "geodesy/fast_sincos.hpp"
#include "geodesy/lane_group-inl.h"

HWY_BEFORE_NAMESPACE();
namespace geodesy {
namespace HWY_NAMESPACE {
namespace fast_lanes {

using lanes::Bool;
using lanes::Real;

// certify.hpp's rounds_alike, lane for lane: f is float(y) in double. Floats widen to
// doubles one to one, bits included, so comparing the widened bits compares the floats'.
template <int G>
HWY_INLINE Bool<G> rounds_alike(const Real<G>& y, const Real<G>& b, const Real<G>& f) {
  const Real<G> w = fma(2 * fast::u, abs(y), 2.0 * b);
  const Real<G> lo = lanes::to_double(lanes::to_float(y - w));
  const Real<G> hi = lanes::to_double(lanes::to_float(y + w));
  return lanes::bits_zero(b) | lanes::bits_zero(lanes::bits_or(lanes::bits_xor(lo, f), lanes::bits_xor(hi, f)));
}

// certify.hpp's truncates_alike.
template <int G>
HWY_INLINE Bool<G> truncates_alike(const Real<G>& y, const Real<G>& b) {
  const Real<G> a = abs(y);
  const Real<G> n = trunc(a);
  const Real<G> wide = 2.0 * b * (1 + 0x1p-40);
  return (b == 0.0) | (((n == 0.0) | (a - n > wide)) & (n + 1.0 - a > wide));
}

// certify.hpp's sum_error: 0 exactly when s = a + b is exact.
template <int G>
HWY_INLINE Real<G> sum_error(const Real<G>& a, const Real<G>& b, const Real<G>& s) {
  const Real<G> bv = s - a;
  return (a - (s - bv)) + (b - bv);
}

// fast_kernel.hpp's Decided, one flag a lane. Stored values stay doubles that hold a
// float.
template <int G>
struct Decided {
  Bool<G> ok;

  HWY_INLINE Real<G> store(const Real<G>& y, const Real<G>& b) {
    const Real<G> f = lanes::to_double(lanes::to_float(y));
    ok &= rounds_alike(y, b, f);
    return f;
  }
  HWY_INLINE Real<G> exact(const Real<G>& y) { return lanes::to_double(lanes::to_float(y)); }
  // Lanes that fail the test are redone, so their integer does not matter.
  HWY_INLINE Real<G> truncate(const Real<G>& y, const Real<G>& b) {
    ok &= truncates_alike(y, b);
    return trunc(y);
  }
  HWY_INLINE void require(const Bool<G>& applies) { ok &= applies; }
};

template <int G>
struct SinCos {
  Real<G> sin, cos;
};

// fast_sincos.hpp's sin_cos.
template <int G>
HWY_INLINE SinCos<G> sin_cos(const Real<G>& r) {
  using namespace fast;
  const Real<G> a = abs(r);
  const Bool<G> reduced = a > quarter_pi;
  const Real<G> t = select(reduced, (half_pi_hi - a) + half_pi_lo, a);
  const Real<G> z = t * t;
  const double* s = sin_poly;
  const double* c = cos_poly;
  const Real<G> ps = fma(z, fma(z, fma(z, fma(z, fma(z, s[5], lanes::broadcast<G>(s[4])), s[3]), s[2]), s[1]), s[0]);
  const Real<G> pc = fma(z, fma(z, fma(z, fma(z, fma(z, c[5], lanes::broadcast<G>(c[4])), c[3]), c[2]), c[1]), c[0]);
  const Real<G> sin_t = fma(t * z, ps, t);
  const Real<G> cos_t = fma(z * z, pc, fma(-0.5, z, 1.0));
  return {copysign(select(reduced, cos_t, sin_t), r), select(reduced, sin_t, cos_t)};
}

// The first steps of both directions' latitude terms: s and c stored, then their
// squares and c^4, products of floats.
template <int G>
struct StoredSinCos {
  Real<G> s, c, s2, c2, c4;
};

template <int G>
HWY_INLINE StoredSinCos<G> stored_sin_cos(Decided<G>& t, const SinCos<G>& sc) {
  using fast::u;
  const Real<G> s = t.store(sc.sin, fast::sin_error * u * abs(sc.sin));
  const Real<G> c = t.store(sc.cos, fast::cos_error * u * abs(sc.cos));
  const Real<G> c2 = t.exact(c * c);
  return {s, c, t.exact(s * s), c2, t.exact(c2 * c2)};
}

template <int G>
struct ArcSines {
  Real<G> sin_2, sin_4, sin_6, sin_8;
};

// fast_sincos.hpp's arc_sines.
template <int G>
HWY_INLINE ArcSines<G> arc_sines(const SinCos<G>& r) {
  const Real<G> sin_2 = 2.0 * r.sin * r.cos;
  const Real<G> cos_2 = fma(-2.0 * r.sin, r.sin, 1.0);
  const Real<G> sin_4 = 2.0 * sin_2 * cos_2;
  const Real<G> cos_4 = fma(-2.0 * sin_2, sin_2, 1.0);
  const Real<G> sin_6 = fma(sin_4, cos_2, cos_4 * sin_2);
  const Real<G> sin_8 = 2.0 * sin_4 * cos_4;
  return {sin_2, sin_4, sin_6, sin_8};
}

// fast_kernel.hpp's arc, from the sine and cosine of r = latitude * pi/180, which the
// caller has for its own steps too.
template <int G>
HWY_INLINE Real<G> arc(Decided<G>& t, const Real<G>& lat, const Real<G>& r, const SinCos<G>& sc) {
  using namespace constants;
  using namespace fast;
  t.require(abs(lat) <= 92.0);
  const ArcSines<G> k = arc_sines(sc);
  const Real<G> abs_r = abs(r);

  const Real<G> s_a = fma(-k.sin_2, double{arc_sin_2r}, lat * double{arc_per_degree});
  const Real<G> s_y = fma(k.sin_4, double{arc_sin_4r}, s_a);
  const Real<G> s_b =
      u * (abs_r * (sin_2_error * arc_sin_2r + sin_4_error * arc_sin_4r) + abs(s_a) + abs(s_y));
  const Real<G> s = t.store(s_y, s_b);

  const Real<G> m_a = fma(-k.sin_6, double{arc_sin_6r}, s);
  const Real<G> m_c = fma(k.sin_8, double{arc_sin_8r}, m_a);
  const Real<G> m_y = m_c * double{scale_factor};
  const Real<G> m_b =
      u * (double{scale_factor} * (abs_r * (sin_6_error * arc_sin_6r + sin_8_error * arc_sin_8r) +
                                   abs(m_a) + abs(m_c)) +
           abs(m_y));
  return t.store(m_y, m_b);
}

template <int G>
struct Grid {
  Real<G> zone, northing, easting;
};

// fast_kernel.hpp's forward with forward_latitude_terms, which the arc shares its sine
// and cosine with.
template <int G>
HWY_INLINE Grid<G> forward(Decided<G>& t, const Real<G>& lat, const Real<G>& lon) {
  using namespace constants;
  using namespace fast;
  t.require((abs(lat) <= 92.0) & (abs(lon) <= 190.0));
  Grid<G> out;

  const Real<G> z_a = 186.0 - lon;
  const Real<G> z_y = z_a / double{zone_width};
  const Bool<G> z_exact =
      (sum_error(lanes::broadcast<G>(186.0), -lon, z_a) == 0.0) & (fma(z_y, 6.0, -z_a) == 0.0);
  const Real<G> z_b = select(z_exact, 0.0, u * (abs(z_a) / 6.0 + abs(z_y)));
  const Real<G> z = t.store(z_y, z_b);
  out.zone = trunc(select(abs(z) < 1e6, z, 0.0));
  const Real<G> lambda0 = 183.0 - 6.0 * out.zone;

  const Real<G> a_y = 360.0 + lon;
  const Real<G> a = t.store(a_y, select(abs(lon) >= 0x1p-20, 0.0, u * a_y));
  const Real<G> p = t.exact(((360.0 + lambda0) - a) * double{seconds_per_degree});

  // forward_latitude_terms
  const Real<G> phi_r = t.exact(lat * double{degrees_to_radians});
  const SinCos<G> sc = sin_cos(phi_r);
  const auto [s, c, s2, c2, c4] = stored_sin_cos(t, sc);
  const Real<G> nu_y = double{semi_major_axis} / sqrt(1.0 - double{eccentricity_squared} * s2);
  const Real<G> nu = t.store(nu_y, 2.5 * u * nu_y);
  const Real<G> q = t.exact(double{second_eccentricity_squared} * c2);
  const Real<G> r = t.exact(q * 2.0);
  const Real<G> f_a = fma(r, r, 9.0 * q);
  const Real<G> f_t = s2 / c2;
  const Real<G> f_c = f_a - f_t;
  const Real<G> f_y = f_c + 5.0;
  const Real<G> f_b = u * (abs(f_a) + abs(f_t) + abs(f_c) + abs(f_y));
  const Real<G> f = t.store(f_y, f_b);

  // The arc's r is latitude * pi/180 too: phi_r.
  const Real<G> m = arc(t, lat, phi_r, sc);

  const Real<G> n1_q = (double{sin_squared_one_second} * scale_factor) * (s * c) * (p * p);
  const Real<G> n1_y = fma(n1_q, 0.5 * nu, m);
  const Real<G> n1_b = u * (2.0 * abs(n1_q * 0.5 * nu) + abs(n1_y));
  const Real<G> n1 = t.store(n1_y, n1_b);

  const Real<G> p_s = p * double{sin_one_second};
  const Real<G> p_s2 = p_s * p_s;
  const Real<G> p4 = p_s2 * p_s2;
  const Real<G> t4_y = p4 * (c * s) * (c2 * double{scale_factor}) * nu * (1.0 / 24);
  const Real<G> t4 = t.store(t4_y, (8 * u + pow_4_error * u_extended) * abs(t4_y));

  const Real<G> nt_y = fma(t4, f, n1);
  out.northing = t.store(nt_y, u * abs(nt_y));

  const Real<G> us = t.exact(double{sin_one_second} * p);
  const Real<G> e_a = double{second_eccentricity_squared} * c4 + c2;
  const Real<G> e_b = e_a - s2;
  const Real<G> e_uu = us * us;
  const Real<G> e_f = fma(e_b, e_uu, 6.0);
  const Real<G> e_g = (double{sin_one_second} * scale_factor) * (c * p) * nu * (1.0 / 6);
  const Real<G> e_y = fma(e_f, e_g, 500000.0);
  const Real<G> e_bound =
      u * (abs(e_g) * (e_uu * (abs(e_a) + abs(e_b)) + abs(e_f)) + 4.0 * abs(e_f * e_g) + abs(e_y));
  out.easting = t.store(e_y, e_bound);
  return out;
}

// fast_kernel.hpp's footpoint. The search steps every lane down together until none
// has an arc above its northing; lanes whose test has failed search on a northing of 0,
// so that every index stays inside the table.
template <int G>
HWY_INLINE Real<G> footpoint(Decided<G>& t, const fast::ArcTable& table, const Real<G>& northing) {
  using namespace constants;
  using namespace fast;
  const Real<G> n = select(t.ok, northing, 0.0);

  const Real<G> e_q = n * (1.0 / 110523);
  const Bool<G> near_zero = abs(e_q) < 0.5;
  const Bool<G> non_negative = n >= 0.0;
  const Real<G> e_y = select(near_zero, select(non_negative, 1.5, 0.5), e_q + 1.0);
  const Bool<G> e_exact_far =
      (fma(e_q, 110523.0, -n) == 0.0) & (sum_error(e_q, lanes::broadcast<G>(1.0), e_y) == 0.0);
  const Bool<G> e_exact_near = non_negative | (e_q < -0x1p-60);
  const Bool<G> e_exact = (near_zero & e_exact_near) | (!near_zero & e_exact_far);
  const Real<G> e_b = select(e_exact, 0.0, select(near_zero, 1.0, u * (2.0 * abs(e_q) + abs(e_y))));
  const Real<G> k = t.truncate(e_y, e_b);

  // The search starts two degrees above the table's end at least, and its first two
  // steps need no branch; here they are taken at once, from table entries gathered
  // together. Within the domain a search goes no further; beyond, the scalar loop.
  constexpr double lowest = fast::ArcTable::lowest;
  const Real<G> g0 = max(min(k - 1.0, fast::ArcTable::highest - 1), lowest + 2);
  const Real<G> i0 = g0 - lowest, i1 = i0 - 1.0;
  const Real<G> arc0 = lanes::gather(table.arc, i0), arc1 = lanes::gather(table.arc, i1);
  const Real<G> inv0 = lanes::gather(table.inv_dm, i0), inv1 = lanes::gather(table.inv_dm, i1);
  const Bool<G> down0 = n < arc0;
  Bool<G> down = down0 & (n < arc1);
  Real<G> g = g0 - select(down0, 1.0, 0.0) - select(down, 1.0, 0.0);
  Real<G> m0 = select(down0, arc1, arc0), inv_dm = select(down0, inv1, inv0);
  if (lanes::any(down)) {
    for (;;) {
      down &= (g > lowest) & (n < lanes::gather(table.arc, g - lowest));
      if (!lanes::any(down)) break;
      g = g - select(down, 1.0, 0.0);
    }
    m0 = lanes::gather(table.arc, g - lowest);
    inv_dm = lanes::gather(table.inv_dm, g - lowest);
  }
  t.require((g > lowest) & (k - 1.0 >= lowest + 2));
  const Real<G> phi0 = g;

  const Real<G> a_d = n - m0;
  const Real<G> a_y = fma(a_d, inv_dm, phi0);
  const Real<G> phi_a = t.store(a_y, u * (2.0 * abs(a_d * inv_dm) + abs(a_y)));
  const Real<G> r = t.exact(phi_a * double{degrees_to_radians});
  const Real<G> m_a = arc(t, phi_a, r, sin_cos(r));

  const Real<G> f_d = n - m_a;
  const Real<G> f_y = fma(f_d, inv_dm, phi_a);
  return t.store(f_y, u * (2.0 * abs(f_d * inv_dm) + abs(f_y)));
}

template <int G>
struct Geographic {
  Real<G> latitude, longitude;
};

// fast_kernel.hpp's inverse: footpoint, inverse_latitude_terms and inverse_series.
template <int G>
HWY_INLINE Geographic<G> inverse(Decided<G>& t, const fast::ArcTable& table, const Real<G>& zone,
                                 const Real<G>& northing, const Real<G>& easting) {
  using namespace constants;
  using namespace fast;
  t.require((zone >= 0.0) & (zone <= 61.0) & (abs(northing) <= 1e7) & (abs(easting) <= 1e7));
  const Real<G> phi_f = footpoint(t, table, northing);
  Geographic<G> out;
  const Real<G> lambda0 = t.exact(183.0 - 6.0 * zone);

  // inverse_latitude_terms
  const Real<G> phi_r = t.exact(double{degrees_to_radians} * phi_f);
  const auto [s, c, s2, c2, c4] = stored_sin_cos(t, sin_cos(phi_r));
  const Real<G> sec_y = 1.0 / c;
  const Real<G> sec = t.store(sec_y, u * abs(sec_y));
  const Real<G> sec2 = t.exact(sec * sec);
  const Real<G> nu_y = double{semi_major_axis} / sqrt(1.0 - double{eccentricity_squared} * s2);
  const Real<G> nu = t.store(nu_y, 2.5 * u * nu_y);
  const Real<G> w_y = double{second_eccentricity_squared} * c2 + 1.0;
  const Real<G> w = t.store(w_y, u * w_y);
  const Real<G> t_a = 1.0 - 2.0 * s2;
  const Real<G> t_c = fma(t_a, 6 * double{second_eccentricity_squared}, 3.0 * sec2);
  const Real<G> t_y = t_c + 2.0;
  const Real<G> t_b = u * (6 * second_eccentricity_squared * abs(t_a) + abs(t_c) + abs(t_y));
  const Real<G> tt = t.store(t_y, t_b);
  const Real<G> h = t.exact(double{second_eccentricity_squared} * c4);
  const Real<G> v_a = fma(c2 * s2, 3.0, h);
  const Real<G> v_c = fma(-v_a, 3 * double{second_eccentricity_squared}, tt);
  const Real<G> v_y = v_c * (1.0 / 12);
  const Real<G> v_b = u * (3 * second_eccentricity_squared * abs(v_a) + abs(v_c) + 2.0 * abs(v_y));
  const Real<G> v = t.store(v_y, v_b);

  // inverse_series
  const Real<G> x_y = (easting - 500000.0) / (double{scale_factor} * nu);
  const Real<G> x = t.store(x_y, 2 * u * abs(x_y));
  const Real<G> x2 = t.exact(x * x);

  const Real<G> l_a = fma(-x2, v, w);
  const Real<G> l_b = l_a * x2;
  const Real<G> l_q = s / ((double{sin_one_second} * 7200) * c);
  const Real<G> l_y = fma(-l_b, l_q, phi_f);
  out.latitude = t.store(l_y, u * (4.0 * abs(l_b * l_q) + abs(l_y)));

  const Real<G> x3 = (x * x) * x;
  const Real<G> d_b = (h + s2) + 1.0;
  const Real<G> d_c = x3 * d_b;
  const Real<G> d_e = fma(-d_c, sec2, 6.0 * x);
  const Real<G> d_q = sec * (1 / (double{sin_one_second} * 21600));
  const Real<G> d_y = d_e * d_q;
  const Real<G> d_bound = (4 * u + pow_3_error * u_extended) * abs(d_c * sec2 * d_q) + 4 * u * abs(d_y);
  const Real<G> d_lambda = t.store(d_y, d_bound);

  const Real<G> o_y = lambda0 - d_lambda;
  const Real<G> abs_d = abs(d_lambda);
  const Bool<G> o_exact = (abs_d == 0.0) | ((abs_d >= 0x1p-21) & (abs_d < 0x1p53));
  out.longitude = t.store(o_y, select(o_exact, 0.0, u * abs(o_y)));
  return out;
}

}  // namespace fast_lanes
}  // namespace HWY_NAMESPACE
}  // namespace geodesy
HWY_AFTER_NAMESPACE();

#endif  // MAPCONV_GEODESY_FAST_LANES_INL_H_
