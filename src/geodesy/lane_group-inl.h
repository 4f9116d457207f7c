// A group of G Highway vectors of doubles used as one number, with the operators of
// double, so that a vector step reads like the scalar step it mirrors. Groups, and
// anything holding them, are made by aggregate initialization, never default
// constructed: an implicit constructor would be built without the target's
// instructions, and some targets' vectors have constructors of their own. Every operation
// is issued for each vector in turn: the G chains are independent and interleave,
// which hides the latency of one long chain. Per-target header: included once per
// Highway target, inside that target's namespace.

#if defined(MAPCONV_GEODESY_LANE_GROUP_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef MAPCONV_GEODESY_LANE_GROUP_INL_H_
#undef MAPCONV_GEODESY_LANE_GROUP_INL_H_
#else
#define MAPCONV_GEODESY_LANE_GROUP_INL_H_
#endif

#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>
#include <utility>

// Targets without vectors of doubles (WebAssembly in this Highway) have no groups.
#if HWY_HAVE_FLOAT64
HWY_BEFORE_NAMESPACE();
namespace mapconv::geodesy {
namespace HWY_NAMESPACE {
namespace lanes {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<double>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;
using DF = hn::Rebind<float, D>;  // half width: one float per double lane
using VF = hn::Vec<DF>;
using DI = hn::Rebind<std::int32_t, D>;

// A group stands for G * Lanes(D()) points at once: with 4-lane vectors and G = 3 it holds 12
// doubles, the first four in v[0].
template <int G>
struct Real {
  V v[G];
};

// One mask per vector of a Real<G> of the same G: m[g] speaks for the lanes of v[g], so the two
// must be indexed alike.
template <int G>
struct Bool {
  M m[G];
};

// Half-width vectors keep one float for each double lane, so lane i of a Float<G> belongs to lane
// i of the Real<G> it was rounded from.
template <int G>
struct Float {
  VF v[G];
};

// The pack expansion calls f(0) to f(G - 1) inside the braces, in that order, so the group is born
// with its vectors and none is default constructed. G has to be named by the caller, as nothing in
// f's type reveals it.
template <int G, class F, std::size_t... I>
HWY_INLINE Real<G> each(F f, std::index_sequence<I...>) {
  return Real<G>{{f(I)...}};
}
template <int G, class F>
HWY_INLINE Real<G> each(F f) {
  return each<G>(f, std::make_index_sequence<G>());
}
// The mask counterpart of each, for functions whose result is an M.
template <int G, class F, std::size_t... I>
HWY_INLINE Bool<G> each_bool(F f, std::index_sequence<I...>) {
  return Bool<G>{{f(I)...}};
}
template <int G, class F>
HWY_INLINE Bool<G> each_bool(F f) {
  return each_bool<G>(f, std::make_index_sequence<G>());
}

// The constant is set once, and the G vectors are copies of it.
template <int G>
HWY_INLINE Real<G> broadcast(double c) {
  const V v = hn::Set(D(), c);
  return each<G>([&](std::size_t) { return v; });
}

// Three forms for each operator, since a plain double cannot be deduced as a Real<G>. The form
// with the double on the left keeps the operand order, which decides the result for - and /: 1.0 /
// x is not x / 1.0. The mixed forms set their constant once, before the loop over the vectors.
#define MAPCONV_LANES_BINARY(op)                                                              \
  template <int G>                                                                            \
  HWY_INLINE Real<G> operator op(const Real<G>& a, const Real<G>& b) {                       \
    return each<G>([&](std::size_t g) { return a.v[g] op b.v[g]; });                          \
  }                                                                                           \
  template <int G>                                                                            \
  HWY_INLINE Real<G> operator op(const Real<G>& a, double b) {                               \
    const V c = hn::Set(D(), b);                                                              \
    return each<G>([&](std::size_t g) { return a.v[g] op c; });                               \
  }                                                                                           \
  template <int G>                                                                            \
  HWY_INLINE Real<G> operator op(double a, const Real<G>& b) {                               \
    const V c = hn::Set(D(), a);                                                              \
    return each<G>([&](std::size_t g) { return c op b.v[g]; });                               \
  }
MAPCONV_LANES_BINARY(+)
MAPCONV_LANES_BINARY(-)
MAPCONV_LANES_BINARY(*)
MAPCONV_LANES_BINARY(/)
#undef MAPCONV_LANES_BINARY

// a * b + c, fused: one rounding.
template <int G>
HWY_INLINE Real<G> fma(const Real<G>& a, const Real<G>& b, const Real<G>& c) {
  return each<G>([&](std::size_t g) { return hn::MulAdd(a.v[g], b.v[g], c.v[g]); });
}
// The overloads from here on broadcast whichever operands are plain doubles and end in the
// three-group form, so every mix gives the same bits as passing broadcast groups.
template <int G>
HWY_INLINE Real<G> fma(const Real<G>& a, double b, const Real<G>& c) {
  return fma(a, broadcast<G>(b), c);
}
template <int G>
HWY_INLINE Real<G> fma(const Real<G>& a, const Real<G>& b, double c) {
  return fma(a, b, broadcast<G>(c));
}

// The usual first step of a polynomial, where both coefficients are constants: fma(x, 3.0, 1.0) is
// 7 in a lane where x is 2.
template <int G>
HWY_INLINE Real<G> fma(const Real<G>& a, double b, double c) {
  return fma(a, broadcast<G>(b), broadcast<G>(c));
}
template <int G>
HWY_INLINE Real<G> fma(double a, const Real<G>& b, const Real<G>& c) {
  return fma(broadcast<G>(a), b, c);
}
template <int G>
HWY_INLINE Real<G> fma(double a, const Real<G>& b, double c) {
  return fma(broadcast<G>(a), b, broadcast<G>(c));
}

// Flips the sign, so +0.0 becomes -0.0; writing 0.0 - a instead would give +0.0 there.
template <int G>
HWY_INLINE Real<G> operator-(const Real<G>& a) {
  return each<G>([&](std::size_t g) { return hn::Neg(a.v[g]); });
}
// A NaN lane need not come through min or max: it may come out as the constant b. Code that must
// keep NaNs has to mask those lanes itself.
template <int G>
HWY_INLINE Real<G> min(const Real<G>& a, double b) {
  const V c = hn::Set(D(), b);
  return each<G>([&](std::size_t g) { return hn::Min(a.v[g], c); });
}
template <int G>
HWY_INLINE Real<G> max(const Real<G>& a, double b) {
  const V c = hn::Set(D(), b);
  return each<G>([&](std::size_t g) { return hn::Max(a.v[g], c); });
}
template <int G>
HWY_INLINE Real<G> abs(const Real<G>& a) {
  return each<G>([&](std::size_t g) { return hn::Abs(a.v[g]); });
}
template <int G>
HWY_INLINE Real<G> sqrt(const Real<G>& a) {
  return each<G>([&](std::size_t g) { return hn::Sqrt(a.v[g]); });
}
// Rounds toward zero but stays in double: -2.7 becomes -2.0. This yields the whole numbers that
// store_int32 and gather expect.
template <int G>
HWY_INLINE Real<G> trunc(const Real<G>& a) {
  return each<G>([&](std::size_t g) { return hn::Trunc(a.v[g]); });
}
// |a| with the sign of b.
template <int G>
HWY_INLINE Real<G> copysign(const Real<G>& a, const Real<G>& b) {
  return each<G>([&](std::size_t g) { return hn::CopySign(a.v[g], b.v[g]); });
}
// Takes the place of a branch: both yes and no have already been computed for every lane, and an
// infinity or NaN in the side not chosen is simply dropped.
template <int G>
HWY_INLINE Real<G> select(const Bool<G>& m, const Real<G>& yes, const Real<G>& no) {
  return each<G>([&](std::size_t g) { return hn::IfThenElse(m.m[g], yes.v[g], no.v[g]); });
}

// The bits of doubles as integers: xor, or, and whether they are all zero (+0.0).
template <int G>
HWY_INLINE Real<G> bits_xor(const Real<G>& a, const Real<G>& b) {
  const hn::RebindToUnsigned<D> du;
  return each<G>([&](std::size_t g) {
    return hn::BitCast(D(), hn::Xor(hn::BitCast(du, a.v[g]), hn::BitCast(du, b.v[g])));
  });
}
// ORing several bits_xor results gathers their differences, so that a single bits_zero can tell
// whether all the pairs match bit for bit.
template <int G>
HWY_INLINE Real<G> bits_or(const Real<G>& a, const Real<G>& b) {
  const hn::RebindToUnsigned<D> du;
  return each<G>([&](std::size_t g) {
    return hn::BitCast(D(), hn::Or(hn::BitCast(du, a.v[g]), hn::BitCast(du, b.v[g])));
  });
}
// The comparison is on integers, so -0.0, whose sign bit is set, does not count as zero, although
// a == 0.0 would accept it. Applied to bits_xor(a, b), it also finds two NaNs of the same pattern
// equal.
template <int G>
HWY_INLINE Bool<G> bits_zero(const Real<G>& a) {
  const hn::RebindToUnsigned<D> du;
  return each_bool<G>([&](std::size_t g) {
    // The comparison gives a mask for unsigned lanes; RebindMask retypes it for double lanes of
    // the same width.
    return hn::RebindMask(D(), hn::Eq(hn::BitCast(du, a.v[g]), hn::Zero(du)));
  });
}

template <int G>
HWY_INLINE Real<G> select(const Bool<G>& m, const Real<G>& yes, double no) {
  return select(m, yes, broadcast<G>(no));
}
template <int G>
HWY_INLINE Real<G> select(const Bool<G>& m, double yes, const Real<G>& no) {
  return select(m, broadcast<G>(yes), no);
}
// G comes from the mask here, as neither value carries it: select(m, -1.0, 1.0) turns a mask into
// a group of signs.
template <int G>
HWY_INLINE Real<G> select(const Bool<G>& m, double yes, double no) {
  return select(m, broadcast<G>(yes), broadcast<G>(no));
}

// With a NaN in the lane, <, <=, >, >= and == are false, so !(a < b) is true where a >= b is
// false; the two cannot be swapped. A constant goes on the right: write x > 0.0, as 0.0 < x has no
// overload here.
#define MAPCONV_LANES_COMPARE(op, fn)                                                          \
  template <int G>                                                                            \
  HWY_INLINE Bool<G> operator op(const Real<G>& a, const Real<G>& b) {                       \
    return each_bool<G>([&](std::size_t g) { return hn::fn(a.v[g], b.v[g]); });               \
  }                                                                                           \
  template <int G>                                                                            \
  HWY_INLINE Bool<G> operator op(const Real<G>& a, double b) {                               \
    const V c = hn::Set(D(), b);                                                              \
    return each_bool<G>([&](std::size_t g) { return hn::fn(a.v[g], c); });                    \
  }
MAPCONV_LANES_COMPARE(<, Lt)
MAPCONV_LANES_COMPARE(<=, Le)
MAPCONV_LANES_COMPARE(>, Gt)
MAPCONV_LANES_COMPARE(>=, Ge)
MAPCONV_LANES_COMPARE(==, Eq)
MAPCONV_LANES_COMPARE(!=, Ne)
#undef MAPCONV_LANES_COMPARE

template <int G>
HWY_INLINE Bool<G> operator&(const Bool<G>& a, const Bool<G>& b) {
  return each_bool<G>([&](std::size_t g) { return hn::And(a.m[g], b.m[g]); });
}
// Unlike ||, nothing is short-circuited: both masks are computed in full before they are combined.
template <int G>
HWY_INLINE Bool<G> operator|(const Bool<G>& a, const Bool<G>& b) {
  return each_bool<G>([&](std::size_t g) { return hn::Or(a.m[g], b.m[g]); });
}
template <int G>
HWY_INLINE Bool<G> operator!(const Bool<G>& a) {
  return each_bool<G>([&](std::size_t g) { return hn::Not(a.m[g]); });
}
// Narrows a running mask: a lane once false stays false, whatever later conditions say.
template <int G>
HWY_INLINE Bool<G>& operator&=(Bool<G>& a, const Bool<G>& b) {
  return a = a & b;
}

// The starting value for a mask narrowed with &=. FirstN with the full lane count sets every lane.
template <int G>
HWY_INLINE Bool<G> all_lanes() {
  const M yes = hn::FirstN(D(), hn::Lanes(D()));
  return each_bool<G>([&](std::size_t) { return yes; });
}
// The masks are merged first so that only one test crosses from vector to scalar: for G = 4, three
// Ors and one AllFalse. G must be at least 1, as m[0] is read unconditionally.
template <int G>
HWY_INLINE bool any(const Bool<G>& a) {
  M m = a.m[0];
  for (int g = 1; g < G; ++g) m = hn::Or(m, a.m[g]);
  return !hn::AllFalse(D(), m);
}
template <int G>
HWY_INLINE bool all(const Bool<G>& a) {
  M m = a.m[0];
  for (int g = 1; g < G; ++g) m = hn::And(m, a.m[g]);
  return hn::AllTrue(D(), m);
}

// Lane i of the group: vector i / lanes, lane i % lanes.
template <int G>
HWY_INLINE bool lane(const Bool<G>& a, std::size_t i) {
  const std::size_t n = hn::Lanes(D());
  // A true lane becomes all one bits, which read as a double is a NaN, and NaN != 0 is true; a
  // false lane is 0. Compiling this with options that assume no NaNs would break the test.
  return hn::ExtractLane(hn::VecFromMask(D(), a.m[i / n]), i % n) != 0;
}
// The index must be below G * lanes. With 4-lane vectors, i = 9 is lane 1 of vector 2.
template <int G>
HWY_INLINE double lane(const Real<G>& a, std::size_t i) {
  const std::size_t n = hn::Lanes(D());
  return hn::ExtractLane(a.v[i / n], i % n);
}

// Reads G * Lanes(D()) consecutive floats, with no alignment needed and no handling of a short
// tail: the caller must have a whole group of elements at p. Widening to double is exact.
template <int G>
HWY_INLINE Real<G> load(const float* p) {
  const std::size_t n = hn::Lanes(D());
  return each<G>([&](std::size_t g) { return hn::PromoteTo(D(), hn::LoadU(DF(), p + g * n)); });
}
template <int G>
HWY_INLINE Real<G> load(const std::int32_t* p) {
  const std::size_t n = hn::Lanes(D());
  return each<G>([&](std::size_t g) { return hn::PromoteTo(D(), hn::LoadU(DI(), p + g * n)); });
}
// Writes a whole group, G * Lanes(D()) floats, so the room at p must be that large even if fewer
// results are wanted.
template <int G>
HWY_INLINE void store(const Float<G>& a, float* p) {
  const std::size_t n = hn::Lanes(D());
  for (int g = 0; g < G; ++g) hn::StoreU(a.v[g], DF(), p + g * n);
}
// Whole numbers in the int32 range, as the processor's truncation gives them.
template <int G>
HWY_INLINE void store_int32(const Real<G>& a, std::int32_t* p) {
  // Nothing here checks the range, so lanes that are NaN or do not fit in 32 bits are the caller's
  // to replace.
  const std::size_t n = hn::Lanes(D());
  for (int g = 0; g < G; ++g) hn::StoreU(hn::DemoteTo(DI(), a.v[g]), DI(), p + g * n);
}

// table[index] for whole-number indices that lie inside the table.
template <int G>
HWY_INLINE Real<G> gather(const float* table, const Real<G>& index) {
  // The indices count elements, not bytes, and become int32 to match the width of the float lanes
  // they fetch.
  return each<G>([&](std::size_t g) {
    return hn::PromoteTo(D(), hn::GatherIndex(DF(), table, hn::DemoteTo(DI(), index.v[g])));
  });
}
template <int G>
HWY_INLINE Real<G> gather(const double* table, const Real<G>& index) {
  // Gathering doubles takes indices as wide as the data, so the int32 indices are widened to 64
  // bits.
  const hn::Rebind<std::int64_t, D> d64;
  return each<G>([&](std::size_t g) {
    return hn::GatherIndex(D(), table, hn::PromoteTo(d64, hn::DemoteTo(DI(), index.v[g])));
  });
}

// Round to nearest 32-bit float, ties to even, and back: float(a) in double.
template <int G>
HWY_INLINE Float<G> to_float(const Real<G>& a) {
  // The helper each builds only Real groups, so this one is value-initialized and then filled. A
  // double beyond the float range becomes an infinity, as 1e39 does.
  Float<G> f{};
  for (int g = 0; g < G; ++g) f.v[g] = hn::DemoteTo(DF(), a.v[g]);
  return f;
}
// Exact, so to_double(to_float(a)) is a as a 32-bit store would leave it: 0.1 comes back as about
// 0.10000000149.
template <int G>
HWY_INLINE Real<G> to_double(const Float<G>& f) {
  return each<G>([&](std::size_t g) { return hn::PromoteTo(D(), f.v[g]); });
}

}  // namespace lanes
}  // namespace HWY_NAMESPACE
}  // namespace mapconv::geodesy
// Ends the region, opened by HWY_BEFORE_NAMESPACE, in which functions are compiled with the
// current target's instructions. The two must stay paired, or code after this header would be
// built for that target too.
HWY_AFTER_NAMESPACE();
#endif  // HWY_HAVE_FLOAT64

#endif  // MAPCONV_GEODESY_LANE_GROUP_INL_H_
