// The fast evaluation: every step of the extended evaluation in double, each stored
// step with its bound and rounding test, written once for every number R (a double, or
// a group of Highway lanes with the operators of double, lane_group-inl.h), every
// tracker (fast_kernel.hpp) and both forms of the multiply-add F (fast_sincos.hpp). A
// lane computes the very doubles the scalar form does: the same operations in the same
// order. Conditions are masks, so a lane never branches on its own values.
//
// Per-target header: included once per Highway target, inside that target's
// namespace, so that the lanes' instructions and the double's fma are the target's.

#if defined(MAPCONV_GEODESY_FAST_KERNEL_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef MAPCONV_GEODESY_FAST_KERNEL_INL_H_
#undef MAPCONV_GEODESY_FAST_KERNEL_INL_H_
#else
#define MAPCONV_GEODESY_FAST_KERNEL_INL_H_
#endif

#include <hwy/highway.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "geodesy/arithmetic.hpp"
#include "geodesy/certify.hpp"
#include "geodesy/constants.hpp"
#include "geodesy/fast_kernel.hpp"
#include "geodesy/fast_probe.hpp"
#include "geodesy/fast_sincos.hpp"
#include "geodesy/lane_group-inl.h"

// A double's masks are bools, combined with & and | as a vector's are: no branches.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunknown-warning-option"
#pragma clang diagnostic ignored "-Wbitwise-instead-of-logical"
#endif

HWY_BEFORE_NAMESPACE();
namespace mapconv::geodesy {
namespace HWY_NAMESPACE {
namespace fast {

using mapconv::geodesy::fast::ArcTable;
using mapconv::geodesy::fast::Fused;
using mapconv::geodesy::fast::Plain;
using mapconv::geodesy::fast::Step;
using mapconv::geodesy::fast::u;

// The multiply-add form of this target: fused only where Highway's MulAdd is.
#if HWY_NATIVE_FMA
using TargetForm = Fused;
#else
using TargetForm = Plain;
#endif

// ---- the double as a number of one lane ----------------------------------------------
// The operations of lane_group-inl.h on a double; a group of lanes finds its own by
// argument-dependent lookup.

HWY_INLINE double abs(double a) { return std::fabs(a); }
HWY_INLINE double sqrt(double a) { return std::sqrt(a); }
HWY_INLINE double trunc(double a) { return std::trunc(a); }
HWY_INLINE double copysign(double a, double b) { return std::copysign(a, b); }
HWY_INLINE double fma(double a, double b, double c) { return std::fma(a, b, c); }
HWY_INLINE double min(double a, double b) { return b < a ? b : a; }
HWY_INLINE double max(double a, double b) { return a < b ? b : a; }
HWY_INLINE double select(bool m, double yes, double no) { return m ? yes : no; }
HWY_INLINE bool any(bool m) { return m; }
// float(a), as a double.
HWY_INLINE double float_value(double a) { return static_cast<float>(a); }
// Whether lo and hi round to the float f = float(y) (f held as the double), bits
// compared; is_zero: the bits of +0.
HWY_INLINE bool both_round_to(double lo, double hi, double f) {
  const auto bits = [](double v) { return std::bit_cast<std::uint32_t>(static_cast<float>(v)); };
  const std::uint32_t fb = bits(f);
  return ((bits(lo) ^ fb) | (bits(hi) ^ fb)) == 0;
}
HWY_INLINE bool is_zero(double a) { return std::bit_cast<std::uint64_t>(a) == 0; }
// table[index] for a whole-number index inside the table.
HWY_INLINE double gather(const float* table, double index) { return table[static_cast<int>(index)]; }
HWY_INLINE double gather(const double* table, double index) { return table[static_cast<int>(index)]; }

#if HWY_HAVE_FLOAT64
template <int G>
HWY_INLINE lanes::Real<G> float_value(const lanes::Real<G>& a) {
  return lanes::to_double(lanes::to_float(a));
}
// Floats widen to doubles one to one, bits included, so comparing the widened bits
// compares the floats'.
template <int G>
HWY_INLINE lanes::Bool<G> both_round_to(const lanes::Real<G>& lo, const lanes::Real<G>& hi, const lanes::Real<G>& f) {
  return lanes::bits_zero(lanes::bits_or(lanes::bits_xor(float_value(lo), f), lanes::bits_xor(float_value(hi), f)));
}
template <int G>
HWY_INLINE lanes::Bool<G> is_zero(const lanes::Real<G>& a) {
  return lanes::bits_zero(a);
}
#endif

// What a tracker needs to know of a number: its mask type, its lanes.
template <class R>
struct Number;
template <>
struct Number<double> {
  using Bool = bool;
  static constexpr int lanes = 1;
  static bool all() { return true; }
  static double lane(double a, int) { return a; }
  static bool lane(bool m, int) { return m; }
};
#if HWY_HAVE_FLOAT64
template <int G>
struct Number<lanes::Real<G>> {
  using Bool = lanes::Bool<G>;
  static int count() { return G * static_cast<int>(hwy::HWY_NAMESPACE::Lanes(lanes::D())); }
  static Bool all() { return lanes::all_lanes<G>(); }
  static double lane(const lanes::Real<G>& a, int i) { return lanes::lane(a, static_cast<std::size_t>(i)); }
  static bool lane(const Bool& m, int i) { return lanes::lane(m, static_cast<std::size_t>(i)); }
};
#endif
template <class R>
using BoolOf = typename Number<R>::Bool;
template <class R>
HWY_INLINE int lane_count() {
  if constexpr (std::is_same_v<R, double>) {
    return 1;
  } else {
    return Number<R>::count();
  }
}

// a * b + c in the form F: one rounding, or two.
template <class F, class A, class B, class C>
HWY_INLINE auto mul_add(const A& a, const B& b, const C& c) {
  if constexpr (F::fused) {
    return fma(a, b, c);
  } else {
    return a * b + c;
  }
}

// The rounding of a product that only the plain form has: 1 or 0 times u |a b|, as a
// constant factor of a bound's term.
template <class F>
inline constexpr double product_rounds = F::fused ? 0 : 1;

// ---- the rounding tests ------------------------------------------------------------------

// Whether every value within 2b of y rounds to the same 32-bit float f = float(y), sign
// of zero included. b == 0 claims y is exact: then f is the correct rounding, even on a
// midpoint. Otherwise both ends of the interval must round to f: rounding is monotone,
// so everything between does too. The ends are computed as y -+ w with
// w = 2b + 2u|y|; the extra 2u|y| covers their own rounding, so the computed ends lie
// outside the interval (2u|y| is exact: a power of two, above the doubles' subnormals
// wherever a float could tell). The floats are compared as bits: ends on both sides of
// zero give -0 and +0 and fail, and a computed end of exactly 0 means y == w, so the
// whole interval lies on y's side.
template <class F, class R>
HWY_INLINE BoolOf<R> rounds_alike(const R& y, const R& b, const R& f) {
  const R w = mul_add<F>(2 * u, abs(y), 2.0 * b);
  return is_zero(b) | both_round_to(y - w, y + w, f);
}

// Whether every value within 2b of y truncates toward zero to the same integer as y.
// a - n and n + 1 - a are exact (Sterbenz) except where a < 1/2, and there they are
// far from any 2b that occurs; the factor keeps the comparisons on the safe side.
template <class R>
HWY_INLINE BoolOf<R> truncates_alike(const R& y, const R& b) {
  const R a = abs(y);
  const R n = trunc(a);
  const R wide = 2.0 * b * (1 + 0x1p-40);
  return (b == 0.0) | (((n == 0.0) | (a - n > wide)) & (n + 1.0 - a > wide));
}

// The rounding error of s = a + b (Knuth's TwoSum): 0 exactly when the sum is exact.
template <class A, class B, class S>
HWY_INLINE S sum_error(const A& a, const B& b, const S& s) {
  const S bv = s - a;
  return (a - (s - bv)) + (b - bv);
}

// Whether a * b == c exactly, for a constant b of at most 27 significant bits. Fused:
// the residual of one fma. Plain: a splits into halves of 26 and 27 bits (Veltkamp),
// whose products with b are exact, and their sum must be c without a rounding.
template <class F, class R>
HWY_INLINE BoolOf<R> product_is(const R& a, double b, const R& c) {
  if constexpr (F::fused) {
    return fma(a, b, -c) == 0.0;
  } else {
    const R v = 134217729.0 * a;
    const R hi = v - (v - a);
    const R lo = a - hi;
    const R ph = hi * b, pl = lo * b;
    const R s = ph + pl;
    return BoolOf<R>((s == c) & (sum_error(ph, pl, s) == 0.0));
  }
}

// ---- trackers ------------------------------------------------------------------------------

// The tracker of the conversions themselves: were all roundings decided? Stored values
// are doubles that hold a float.
template <class F, class R>
struct Decided {
  BoolOf<R> ok = Number<R>::all();

  template <class Ext>
  HWY_INLINE R store(Step, const R& y, const R& b, const Ext&) {
    const R f = float_value(y);
    ok &= rounds_alike<F>(y, b, f);
    return f;
  }
  template <class Ext>
  HWY_INLINE R exact(Step, const R& y, const Ext&) {
    return float_value(y);
  }
  // Lanes that fail the test are redone, so their integer does not matter.
  template <class Ext>
  HWY_INLINE R truncate(Step, const R& y, const R& b, const Ext&) {
    ok &= truncates_alike(y, b);
    return trunc(y);
  }
  HWY_INLINE void require(const BoolOf<R>& applies) { ok &= applies; }
};

// The tracker that evaluates every step a second time in extended precision, lane by
// lane, and records it in a Probe (fast_probe.hpp): the same decisions as Decided, and
// beside them the distance of each double from its extended value. A planted fault
// scales one step's bound before its test.
template <class F, class R>
struct Probing {
  mapconv::geodesy::fast::Probe& probe;
  BoolOf<R> ok = Number<R>::all();

  template <class Ext>
  R store(Step s, const R& y, R b, const Ext& ext) {
    if (s == probe.planted) b = b * probe.planted_scale;
    const R f = float_value(y);
    const BoolOf<R> decided = rounds_alike<F>(y, b, f);
    see(s, y, b, f, decided, ext);
    ok &= decided;
    return f;
  }
  template <class Ext>
  R exact(Step s, const R& y, const Ext& ext) {
    const R f = float_value(y);
    see(s, y, nullptr, f, Number<R>::all(), ext);
    return f;
  }
  template <class Ext>
  R truncate(Step s, const R& y, R b, const Ext& ext) {
    if (s == probe.planted) b = b * probe.planted_scale;
    const BoolOf<R> decided = truncates_alike(y, b);
    for (int i = 0; i < lane_count<R>(); ++i)
      probe.see_truncate(s, Number<R>::lane(y, i), Number<R>::lane(b, i), ext(extended_lane(i)),
                         Number<R>::lane(decided, i));
    ok &= decided;
    return trunc(y);
  }
  void require(const BoolOf<R>& applies) { ok &= applies; }

 private:
  // Turns a number of the kernel into the extended value of lane i.
  static auto extended_lane(int i) {
    return [i](const R& v) { return Extended(Number<R>::lane(v, i)); };
  }

  // b is nullptr for an exact step.
  template <class B, class Ext>
  void see(Step s, const R& y, const B& b, const R& f, const BoolOf<R>& decided, const Ext& ext) {
    for (int i = 0; i < lane_count<R>(); ++i) {
      const Extended e = ext(extended_lane(i));
      const auto fi = static_cast<float>(Number<R>::lane(f, i));
      double bi = 0;
      if constexpr (!std::is_same_v<B, std::nullptr_t>) bi = Number<R>::lane(b, i);
      probe.see_store(s, Number<R>::lane(y, i), bi, e, Number<R>::lane(decided, i),
                      std::bit_cast<std::uint32_t>(fi) == std::bit_cast<std::uint32_t>(static_cast<float>(e)));
    }
  }
};

// ---- sine and cosine -------------------------------------------------------------------------

template <class R>
struct SinCos {
  R sin, cos;
};

// p[0] + p[1] z + ... + p[5] z^5 in Estrin's scheme: three independent pairs, then two
// steps in z^2, half the depth of Horner's.
template <class F, class R>
HWY_INLINE R polynomial(const R& z, const R& z2, const double* p) {
  const R q0 = mul_add<F>(z, p[1], p[0]), q1 = mul_add<F>(z, p[3], p[2]), q2 = mul_add<F>(z, p[5], p[4]);
  return mul_add<F>(z2, mul_add<F>(z2, q2, q1), q0);
}

// sin r and cos r for |r| <= 1.61.
template <class F, class R>
HWY_INLINE SinCos<R> sin_cos(const R& r) {
  using namespace mapconv::geodesy::fast;
  const R a = abs(r);
  const BoolOf<R> reduced = a > quarter_pi;
  const R t = select(reduced, (half_pi_hi - a) + half_pi_lo, a);
  const R z = t * t;
  const R z2 = z * z;
  const R ps = polynomial<F>(z, z2, sin_poly);
  const R pc = polynomial<F>(z, z2, cos_poly);
  const R sin_t = mul_add<F>(t * z, ps, t);
  // -z/2 is exact: both forms give the same double.
  const R cos_t = mul_add<F>(z2, pc, mul_add<F>(-0.5, z, 1.0));
  // copysign keeps sin(-0) = -0, as the extended sine gives it.
  return {copysign(select(reduced, cos_t, sin_t), r), select(reduced, sin_t, cos_t)};
}

template <class R>
struct ArcSines {
  R sin_2, sin_4, sin_6, sin_8;
};

// sin 2r, 4r, 6r, 8r from sin r and cos r by double-angle formulas. Doubling is exact.
template <class F, class R>
HWY_INLINE ArcSines<R> arc_sines(const SinCos<R>& r) {
  const R sin_2 = 2.0 * r.sin * r.cos;
  const R cos_2 = mul_add<F>(-2.0 * r.sin, r.sin, 1.0);
  const R sin_4 = 2.0 * sin_2 * cos_2;
  const R cos_4 = mul_add<F>(-2.0 * sin_2, sin_2, 1.0);
  const R sin_6 = mul_add<F>(sin_4, cos_2, cos_4 * sin_2);
  const R sin_8 = 2.0 * sin_4 * cos_4;
  return {sin_2, sin_4, sin_6, sin_8};
}

// ---- meridian arc ---------------------------------------------------------------------

// The arc from r = float(latitude * pi/180) and its sine and cosine, which the forward
// direction shares with its own functions of the latitude.
template <class F, class T, class R>
HWY_INLINE R arc(T& t, const R& lat, const R& r, const SinCos<R>& sc) {
  using namespace constants;
  constexpr double p = product_rounds<F>;
  t.require(abs(lat) <= mapconv::geodesy::fast::latitude_limit);
  const ArcSines<R> k = arc_sines<F>(sc);
  const R abs_r = abs(r);

  // S = latitude * 111132.086 - sin 2r * 16216.944 + sin 4r * 17.209356.
  // latitude * 111132.086 is two floats; each multiply-add rounds once or twice.
  const R s_a = mul_add<F>(-k.sin_2, double{arc_sin_2r}, lat * double{arc_per_degree});
  const R s_y = mul_add<F>(k.sin_4, double{arc_sin_4r}, s_a);
  R s_b = abs_r * (F::sin_2_error * arc_sin_2r + F::sin_4_error * arc_sin_4r) + abs(s_a) + abs(s_y);
  if constexpr (p != 0) s_b = s_b + (abs(k.sin_2) * double{arc_sin_2r} + abs(k.sin_4) * double{arc_sin_4r});
  const R s = t.store(Step::arc_s, s_y, u * s_b, [&](auto x) {
    return x(lat) * arc_per_degree - sine(2 * x(r)) * arc_sin_2r + sine(4 * x(r)) * arc_sin_4r;
  });

  // M = (S - sin 6r * 0.022723 + sin 8r * 3.2e-05) * k0.
  const R m_a = mul_add<F>(-k.sin_6, double{arc_sin_6r}, s);
  const R m_c = mul_add<F>(k.sin_8, double{arc_sin_8r}, m_a);
  const R m_y = m_c * double{scale_factor};
  R m_s = abs_r * (F::sin_6_error * arc_sin_6r + F::sin_8_error * arc_sin_8r) + abs(m_a) + abs(m_c);
  if constexpr (p != 0) m_s = m_s + (abs(k.sin_6) * double{arc_sin_6r} + abs(k.sin_8) * double{arc_sin_8r});
  const R m_b = u * (double{scale_factor} * m_s + abs(m_y));
  return t.store(Step::arc_m, m_y, m_b, [&](auto x) {
    return (x(s) - sine(6 * x(r)) * arc_sin_6r + sine(8 * x(r)) * arc_sin_8r) * scale_factor;
  });
}

// phi r = latitude * pi/180: two floats, exact. The arc's r too.
template <class T, class R>
HWY_INLINE R phi_r(T& t, Step step, const R& latitude) {
  return t.exact(step, latitude * double{constants::degrees_to_radians},
                 [&](auto x) { return x(latitude) * constants::degrees_to_radians; });
}

template <class F, class T, class R>
HWY_INLINE R arc(T& t, const R& latitude) {
  const R r = phi_r(t, Step::arc_r, latitude);
  return arc<F>(t, latitude, r, sin_cos<F>(r));
}

// ---- the functions of one latitude, both directions ---------------------------------------

// s and c stored, their squares and c^4: products of floats.
template <class R>
struct SinCosTerms {
  R s, c, s2, c2, c4;
};

template <class F, class T, class R>
HWY_INLINE SinCosTerms<R> sin_cos_terms(T& t, const R& phi_r, const SinCos<R>& sc, Step first) {
  const auto step = [&](int i) { return static_cast<Step>(static_cast<int>(first) + i); };
  const R s = t.store(step(0), sc.sin, F::sin_error * u * abs(sc.sin), [&](auto x) { return sine(x(phi_r)); });
  const R c = t.store(step(1), sc.cos, F::cos_error * u * abs(sc.cos), [&](auto x) { return cosine(x(phi_r)); });
  const R s2 = t.exact(step(2), s * s, [&](auto x) { return x(s) * x(s); });
  const R c2 = t.exact(step(3), c * c, [&](auto x) { return x(c) * x(c); });
  const R c4 = t.exact(step(4), c2 * c2, [&](auto x) { return x(c2) * x(c2); });
  return {s, c, s2, c2, c4};
}
static_assert(static_cast<int>(Step::cos) == static_cast<int>(Step::sin) + 1 &&
              static_cast<int>(Step::c4) == static_cast<int>(Step::sin) + 4 &&
              static_cast<int>(Step::inv_c4) == static_cast<int>(Step::inv_sin) + 4);

// nu = a / sqrt(w), w = 1 - e^2 s2, as sqrt(w) (a / w): the root and the quotient side
// by side, not one after the other. e^2 s2 is two floats; w rounds (u), the root halves
// its error and rounds, the quotient takes it whole and rounds, the product rounds: 4.5u.
template <class T, class R>
HWY_INLINE R nu_step(T& t, Step step, const R& s2) {
  using namespace constants;
  const R w = 1.0 - double{eccentricity_squared} * s2;
  const R nu_y = sqrt(w) * (double{semi_major_axis} / w);
  return t.store(step, nu_y, 4.5 * u * nu_y, [&](auto x) {
    return Extended(semi_major_axis) / square_root(Extended(one) - Extended(eccentricity_squared) * x(s2));
  });
}

template <class R>
struct LatitudeTerms {
  SinCosTerms<R> sc;
  R nu, q, r, f;
};

template <class F, class T, class R>
HWY_INLINE LatitudeTerms<R> forward_latitude_terms(T& t, const R& phi_r, const SinCos<R>& sc) {
  using namespace constants;
  const SinCosTerms<R> terms = sin_cos_terms<F>(t, phi_r, sc, Step::sin);
  const R s2 = terms.s2, c2 = terms.c2;
  const R nu = nu_step(t, Step::nu, s2);

  // q = e'^2 c2 and r = 2q: two floats, a doubling.
  const R q = t.exact(Step::q, double{second_eccentricity_squared} * c2,
                     [&](auto x) { return Extended(second_eccentricity_squared) * x(c2); });
  const R r = t.exact(Step::r, q * 2.0, [&](auto x) { return x(q) * 2; });

  // F = r r + 9q - s2 / c2 + 5: r r is two floats and 9q exact (28 bits), so the
  // multiply-add rounds once in both forms; the quotient and both sums round.
  const R f_a = mul_add<F>(r, r, 9.0 * q);
  const R f_t = s2 / c2;
  const R f_c = f_a - f_t;
  const R f_y = f_c + 5.0;
  const R f_b = u * (abs(f_a) + abs(f_t) + abs(f_c) + abs(f_y));
  const R f = t.store(Step::f, f_y, f_b, [&](auto x) { return x(r) * x(r) + x(q) * 9 - x(s2) / x(c2) + 5; });
  return {terms, nu, q, r, f};
}

template <class F, class T, class R>
HWY_INLINE LatitudeTerms<R> forward_latitude_terms(T& t, const R& latitude) {
  const R r = phi_r(t, Step::phi_r, latitude);
  return forward_latitude_terms<F>(t, r, sin_cos<F>(r));
}

// ---- geographic to U.T.M. ----------------------------------------------------------------

template <class R>
struct Grid {
  R zone, northing, easting;
};

template <class F, class T, class R>
HWY_INLINE Grid<R> forward(T& t, const R& lat, const R& lon) {
  using namespace constants;
  using mapconv::geodesy::fast::pow_4_error;
  using mapconv::geodesy::fast::u_extended;
  constexpr double pr = product_rounds<F>;
  t.require((abs(lat) <= mapconv::geodesy::fast::latitude_limit) & (abs(lon) <= mapconv::geodesy::fast::longitude_limit));

  // Zone quotient z = (186 - lon) / 6: the difference and the quotient round. It is
  // exact when the difference is (TwoSum) and 6 divides it; then it can sit on an
  // integer or a float midpoint and must be taken as it is.
  const R z_a = 186.0 - lon;
  const R z_y = z_a / double{zone_width};
  const BoolOf<R> z_exact = (sum_error(186.0, -lon, z_a) == 0.0) & product_is<F>(z_y, 6.0, z_a);
  const R z_b = select(z_exact, 0.0, u * (abs(z_a) / 6.0 + abs(z_y)));
  const R z = t.store(Step::zone_quotient, z_y, z_b,
                      [&](auto x) { return (186 - x(lon)) / Extended(zone_width); });
  // Truncating a stored float is exact; |z| < 63 within the guards.
  const R zone = trunc(select(abs(z) < 1e6, z, 0.0));
  const R lambda0 = 183.0 - 6.0 * zone;

  // A = 360 + lon: exact for |lon| >= 2^-20 (from 2^8 down to 2^-43, 52 bits); below,
  // it rounds to 360 in both evaluations and the test sees that.
  const R a_y = 360.0 + lon;
  const R a = t.store(Step::longitude_sum, a_y, select(abs(lon) >= 0x1p-20, 0.0, u * a_y),
                      [&](auto x) { return Extended(full_circle) + x(lon); });
  // B = 360 + lambda0 is a whole number. B - A: floats below 2^10 with spacing at least
  // 2^-16 (A >= 170), 26 bits; times 3600 (8 bits after its power of two): exact.
  const R p = t.exact(Step::p, ((360.0 + lambda0) - a) * double{seconds_per_degree}, [&](auto x) {
    const auto b = static_cast<float>(Extended(full_circle) + x(lambda0));
    return (Extended(b) - x(a)) * seconds_per_degree;
  });

  const R r = phi_r(t, Step::phi_r, lat);
  const SinCos<R> sc = sin_cos<F>(r);
  const LatitudeTerms<R> v = forward_latitude_terms<F>(t, r, sc);
  const R s = v.sc.s, c = v.sc.c, s2 = v.sc.s2, c2 = v.sc.c2, c4 = v.sc.c4, nu = v.nu;
  const R m = arc<F>(t, lat, r, sc);

  // N1 = (sin 1")^2 k0 nu s c p p / 2 + M. Regrouped: (sin 1")^2 k0, s c and p p are
  // products of two floats; two products round, then the multiply-add (nu / 2 is exact).
  const R n1_q = (double{sin_squared_one_second} * scale_factor) * (s * c) * (p * p);
  const R n1_y = mul_add<F>(n1_q, 0.5 * nu, m);
  const R n1_b = u * ((2 + pr) * abs(n1_q * 0.5 * nu) + abs(n1_y));
  const R n1 = t.store(Step::n1, n1_y, n1_b, [&](auto x) {
    return Extended(sin_squared_one_second) * scale_factor * x(nu) * x(s) * x(c) * x(p) * x(p) * 0.5f + x(m);
  });

  // T4 = (p sin 1")^4 k0 nu c c2 s / 24. p sin 1" is two floats; its square and the
  // square of that round (3u for the fourth power); c s and c2 k0 are two floats each,
  // and four products round, 1/24 is within u (5u). The extended power function adds
  // its own error.
  const R p_s = p * double{sin_one_second};
  const R p_s2 = p_s * p_s;
  const R p4 = p_s2 * p_s2;
  const R t4_y = p4 * (c * s) * (c2 * double{scale_factor}) * nu * (1.0 / 24);
  const R t4 = t.store(Step::t4, t4_y, (8 * u + pow_4_error * u_extended) * abs(t4_y), [&](auto x) {
    const Extended p4e = power_4(x(p) * sin_one_second);
    return p4e * scale_factor * x(nu) * x(c) * x(c2) * x(s) / 24;
  });

  // northing = T4 F + N1: T4 F is two floats, the multiply-add rounds once in both forms.
  const R nt_y = mul_add<F>(t4, v.f, n1);
  const R northing = t.store(Step::northing, nt_y, u * abs(nt_y), [&](auto x) { return x(t4) * x(v.f) + x(n1); });

  // Easting. u = sin 1" p: two floats.
  const R us = t.exact(Step::u_p, double{sin_one_second} * p,
                       [&](auto x) { return Extended(sin_one_second) * x(p); });
  // First factor (e'^2 c4 + c2 - s2) (u u) + 6: e'^2 c4 and u u are two floats each; both
  // sums and the multiply-add round.
  const R e_a = double{second_eccentricity_squared} * c4 + c2;
  const R e_b = e_a - s2;
  const R e_uu = us * us;
  const R e_f = mul_add<F>(e_b, e_uu, 6.0);
  // Second factor sin 1" k0 nu c p / 6: sin 1" k0 and c p are two floats each; three
  // products round and 1/6 is within u.
  const R e_g = (double{sin_one_second} * scale_factor) * (c * p) * nu * (1.0 / 6);
  const R e_y = mul_add<F>(e_f, e_g, 500000.0);
  R e_first = e_uu * (abs(e_a) + abs(e_b)) + abs(e_f);
  if constexpr (pr != 0) e_first = e_first + abs(e_b * e_uu);
  const R e_bound = u * (abs(e_g) * e_first + (4 + pr) * abs(e_f * e_g) + abs(e_y));
  const R easting = t.store(Step::easting, e_y, e_bound, [&](auto x) {
    return ((Extended(second_eccentricity_squared) * x(c4) + x(c2) - x(s2)) * (x(us) * x(us)) + zone_width) *
               (Extended(sin_one_second) * scale_factor * x(nu) * x(c) * x(p) / zone_width) +
           500000;
  });
  return {zone, northing, easting};
}

// ---- U.T.M. to geographic ----------------------------------------------------------------

// The footpoint latitude. The search steps every lane down together until none has an
// arc above its northing; lanes whose test has failed search on a northing of 0, so
// that every index stays inside the table.
template <class F, class T, class R>
HWY_INLINE R footpoint(T& t, const ArcTable& table, const R& northing) {
  constexpr double pr = product_rounds<F>;
  const R n = select(t.ok, northing, 0.0);

  // The estimate n / 110523 + 1, truncated: the quotient and the sum round. Exact when
  // the quotient is and the sum is (TwoSum): a northing of a whole number of 110523 m
  // sits on an integer and must be taken as it is.
  // Near N = 0 the sum sits next to the integer 1 however small N is. Rounding cannot
  // carry it across 1, so the sign decides: from N >= 0 it truncates to 1; from N < 0 to
  // 0 once |q| exceeds the extended spacing below 1 (2^-65), and closer than 2^-60 the
  // conversion is left to the extended evaluation. y then only names the cell.
  // The quotient as a product with 1/110523 (within u): 2u.
  const R e_q = n * (1.0 / 110523);
  const BoolOf<R> near_zero = abs(e_q) < 0.5;
  const BoolOf<R> non_negative = n >= 0.0;
  const R e_y = select(near_zero, select(non_negative, 1.5, 0.5), e_q + 1.0);
  const BoolOf<R> e_exact_far = product_is<F>(e_q, 110523.0, n) & (sum_error(e_q, 1.0, e_y) == 0.0);
  const BoolOf<R> e_exact_near = non_negative | (e_q < -0x1p-60);
  const BoolOf<R> e_exact = (near_zero & e_exact_near) | ((!near_zero) & e_exact_far);
  const R e_b = select(e_exact, 0.0, select(near_zero, 1.0, u * (2.0 * abs(e_q) + abs(e_y))));
  const R k = t.truncate(Step::estimate, e_y, e_b, [&](auto x) { return x(northing) / 110523 + 1; });

  // The search compares with the extended evaluation's own arcs of whole degrees. It
  // starts two degrees above the table's end at least, and its first two steps need
  // no branch: they are taken at once, from table entries gathered together. Within
  // the domain a search goes no further; beyond, the loop.
  constexpr double lowest = ArcTable::lowest;
  const R g0 = max(min(k - 1.0, double{ArcTable::highest - 1}), lowest + 2);
  const R i0 = g0 - lowest, i1 = i0 - 1.0;
  const R arc0 = gather(table.arc, i0), arc1 = gather(table.arc, i1);
  const R inv0 = gather(table.inv_dm, i0), inv1 = gather(table.inv_dm, i1);
  const BoolOf<R> down0 = n < arc0;
  BoolOf<R> down = down0 & (n < arc1);
  R g = g0 - select(down0, 1.0, 0.0) - select(down, 1.0, 0.0);
  R m0 = select(down0, arc1, arc0), inv_dm = select(down0, inv1, inv0);
  if (any(down)) {
    for (;;) {
      down = down & (g > lowest) & (n < gather(table.arc, g - lowest));
      if (!any(down)) break;
      g = g - select(down, 1.0, 0.0);
    }
    m0 = gather(table.arc, g - lowest);
    inv_dm = gather(table.inv_dm, g - lowest);
  }
  t.require((g > lowest) & (k - 1.0 >= lowest + 2));
  const R phi0 = g;
  const auto dm = [&](auto x) { return x(gather(table.dm, g - lowest)); };

  // phi a = (N - M0) / Dm + phi0: the difference rounds, the reciprocal is within u,
  // the multiply-add rounds once or twice.
  const R a_d = n - m0;
  const R a_y = mul_add<F>(a_d, inv_dm, phi0);
  const R phi_a = t.store(Step::phi_a, a_y, u * ((2 + pr) * abs(a_d * inv_dm) + abs(a_y)),
                          [&](auto x) { return (x(northing) - x(m0)) / dm(x) + x(phi0); });
  const R m_a = arc<F>(t, phi_a);

  // phi' = (N - Ma) / Dm + phi a: the same Dm, the same bound.
  const R f_d = n - m_a;
  const R f_y = mul_add<F>(f_d, inv_dm, phi_a);
  return t.store(Step::phi_f, f_y, u * ((2 + pr) * abs(f_d * inv_dm) + abs(f_y)),
                 [&](auto x) { return (x(northing) - x(m_a)) / dm(x) + x(phi_a); });
}

// The steps of the footpoint latitude alone, shared by the sweeps.
template <class R>
struct FootpointTerms {
  SinCosTerms<R> sc;
  R sec, sec2, nu, w, t, h, v;
};

template <class F, class T, class R>
HWY_INLINE FootpointTerms<R> inverse_latitude_terms(T& t, const R& phi_f) {
  using namespace constants;
  constexpr double pr = product_rounds<F>;
  constexpr double e2 = second_eccentricity_squared;

  const R r = phi_r(t, Step::inv_phi_r, phi_f);
  const SinCosTerms<R> terms = sin_cos_terms<F>(t, r, sin_cos<F>(r), Step::inv_sin);
  const R c = terms.c, s2 = terms.s2, c2 = terms.c2, c4 = terms.c4;
  // sec = 1 / c: one rounding. sec2: a square.
  const R sec_y = 1.0 / c;
  const R sec = t.store(Step::sec, sec_y, u * abs(sec_y), [&](auto x) { return Extended(one) / x(c); });
  const R sec2 = t.exact(Step::sec2, sec * sec, [&](auto x) { return x(sec) * x(sec); });
  const R nu = nu_step(t, Step::inv_nu, s2);

  // w = e'^2 c2 + 1: two floats, then the sum rounds.
  const R w_y = e2 * c2 + 1.0;
  const R w = t.store(Step::w, w_y, u * w_y, [&](auto x) { return Extended(e2) * x(c2) + Extended(one); });

  // T = (1 - 2 s2) 6e'^2 + 3 sec2 + 2: 2 s2, 6e'^2 (26 bits) and 3 sec2 (26 bits) are
  // exact; the difference, the multiply-add (its product too, plain) and the sum round.
  const R t_a = 1.0 - 2.0 * s2;
  const R t_c = mul_add<F>(t_a, 6 * e2, 3.0 * sec2);
  const R t_y = t_c + 2.0;
  const R t_b = u * ((1 + pr) * 6 * e2 * abs(t_a) + abs(t_c) + abs(t_y));
  const R tt = t.store(Step::t, t_y, t_b, [&](auto x) { return (1 - x(s2) * 2) * Extended(e2) * 6 + x(sec2) * 3 + 2; });

  // h = e'^2 c4: two floats.
  const R h = t.exact(Step::h, e2 * c4, [&](auto x) { return Extended(e2) * x(c4); });

  // V = (T - (3 c2 s2 + h) 3e'^2) / 12: c2 s2 is two floats and 3 c2 s2 50 bits, 3e'^2
  // 26 bits; both multiply-adds (the second's product too, plain) and the product with
  // 1/12 round, and 1/12 is within u.
  const R v_a = mul_add<F>(c2 * s2, 3.0, h);
  const R v_c = mul_add<F>(-v_a, 3 * e2, tt);
  const R v_y = v_c * (1.0 / 12);
  const R v_b = u * ((1 + pr) * 3 * e2 * abs(v_a) + abs(v_c) + 2.0 * abs(v_y));
  const R v = t.store(Step::v, v_y, v_b,
                [&](auto x) { return (x(tt) - (x(c2) * x(s2) * 3 + x(h)) * Extended(e2) * 3) / 12; });
  return {terms, sec, sec2, nu, w, tt, h, v};
}

template <class R>
struct Geographic {
  R latitude, longitude;
};

template <class F, class T, class R>
HWY_INLINE Geographic<R> inverse_series(T& t, const R& zone, const R& phi_f, const R& easting) {
  using namespace constants;
  using mapconv::geodesy::fast::pow_3_error;
  using mapconv::geodesy::fast::u_extended;
  constexpr double pr = product_rounds<F>;
  const R lambda0 = 183.0 - 6.0 * zone;
  const FootpointTerms<R> v = inverse_latitude_terms<F>(t, phi_f);
  const R s = v.sc.s, c = v.sc.c, s2 = v.sc.s2, sec = v.sec, sec2 = v.sec2, h = v.h;

  // x = (E - 500000) / (k0 nu): k0 nu is two floats; the difference and the quotient
  // round. x2: a square.
  const R x_y = (easting - 500000.0) / (double{scale_factor} * v.nu);
  const R x = t.store(Step::x, x_y, 2 * u * abs(x_y),
                      [&](auto e) { return (e(easting) - 500000) / (Extended(scale_factor) * e(v.nu)); });
  const R x2 = t.exact(Step::x2, x * x, [&](auto e) { return e(x) * e(x); });

  // latitude = phi' - (w - x2 V) x2 (s / (sin 1" c 7200)). x2 V is two floats. sin 1"
  // 7200 is 32 bits. The first multiply-add, the product with x2 (2u in all), the
  // denominator and the quotient (2u), and the last multiply-add round.
  const R l_a = mul_add<F>(-x2, v.v, v.w);
  const R l_b = l_a * x2;
  const R l_q = s / ((double{sin_one_second} * 7200) * c);
  const R l_y = mul_add<F>(-l_b, l_q, phi_f);
  const R latitude = t.store(Step::latitude, l_y, u * ((4 + pr) * abs(l_b * l_q) + abs(l_y)), [&](auto e) {
    return e(phi_f) - (e(v.w) - e(x2) * e(v.v)) * e(x2) * (e(s) / (Extended(sin_one_second) * e(c) * 7200));
  });

  // d lambda = (6x - x^3 (h + s2 + 1) sec2) (sec / (sin 1" 21600)). 6x and sin 1" 21600
  // (34 bits) are exact; x x is two floats and x^3 rounds once, and the extended power
  // function adds its error. The two sums and the product with x^3 (4u with x^3's), the
  // multiply-add (its product too, plain), sec times the reciprocal (the reciprocal
  // within u) and the last product round.
  const R x3 = (x * x) * x;
  const R d_b = (h + s2) + 1.0;
  const R d_c = x3 * d_b;
  const R d_e = mul_add<F>(-d_c, sec2, 6.0 * x);
  const R d_q = sec * (1 / (double{sin_one_second} * 21600));
  const R d_y = d_e * d_q;
  const R d_bound = ((4 + pr) * u + pow_3_error * u_extended) * abs(d_c * sec2 * d_q) + 4 * u * abs(d_y);
  const R d_lambda = t.store(Step::d_lambda, d_y, d_bound, [&](auto e) {
    const Extended x3e = power_3(e(x));
    return (e(x) * 6 - x3e * (e(h) + e(s2) + 1) * e(sec2)) * (e(sec) / (Extended(sin_one_second) * 21600));
  });

  // longitude = lambda0 - d lambda: lambda0 is a whole number below 2^8, so for
  // 2^-21 <= |d lambda| < 2^53 the difference has at most 53 bits and is exact.
  const R o_y = lambda0 - d_lambda;
  const R abs_d = abs(d_lambda);
  const BoolOf<R> o_exact = (abs_d == 0.0) | ((abs_d >= 0x1p-21) & (abs_d < 0x1p53));
  const R longitude = t.store(Step::longitude, o_y, select(o_exact, 0.0, u * abs(o_y)),
                          [&](auto e) { return e(lambda0) - e(d_lambda); });
  return {latitude, longitude};
}

template <class F, class T, class R>
HWY_INLINE Geographic<R> inverse(T& t, const ArcTable& table, const R& zone, const R& northing, const R& easting) {
  using mapconv::geodesy::fast::grid_limit;
  t.require((zone >= mapconv::geodesy::fast::lowest_zone) & (zone <= mapconv::geodesy::fast::highest_zone) &
            (abs(northing) <= grid_limit) & (abs(easting) <= grid_limit));
  const R phi_f = footpoint<F>(t, table, northing);
  return inverse_series<F>(t, zone, phi_f, easting);
}

}  // namespace fast
}  // namespace HWY_NAMESPACE
}  // namespace mapconv::geodesy
HWY_AFTER_NAMESPACE();

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

#endif  // MAPCONV_GEODESY_FAST_KERNEL_INL_H_
