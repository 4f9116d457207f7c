// The x87 extended type on integers. Each operation works on the exact result held as
// a 128-bit significand (the integer bit at the top) and a sticky bit for whatever lies
// below it, then rounds once in round_pack: to 64 bits where the result is normal, to
// fewer where it is a denormal, as the x87 does with underflow masked. The special
// cases copy what an x87 gives (measured on x86-64, see the unit test's tables):
// - an operand the x87 refuses (an unnormal, a pseudo-infinity, a pseudo-NaN) makes
//   the result the default NaN, even beside a real NaN;
// - of two NaNs the one with the larger significand wins, compared before quieting,
//   and of two with the same significand the positive one; the winner comes out quiet;
// - a pseudo-denormal (exponent field 0, integer bit set) is the value it spells,
//   2^-16382 times its significand, like any denormal.

#include "geodesy/soft_extended.hpp"

#include "geodesy/soft_math.hpp"

#include <bit>
#include <cmath>
#include <limits>

#if defined(__SIZEOF_INT128__) && !defined(MAPCONV_SOFT_EXTENDED_NO_INT128)
#define MAPCONV_SOFT_EXTENDED_INT128 1
#else
#define MAPCONV_SOFT_EXTENDED_INT128 0
#endif

namespace mapconv::geodesy {
namespace {

constexpr std::uint64_t integer_bit = 0x8000000000000000ull;
constexpr std::uint64_t quiet_bit = 0x4000000000000000ull;
constexpr int bias = 16383;
constexpr int max_field = 0x7FFF;

struct U128 {
  std::uint64_t hi, lo;
};

U128 multiply(std::uint64_t a, std::uint64_t b) {
#if MAPCONV_SOFT_EXTENDED_INT128
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
  const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
  const std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFu)};
#endif
}

// (hi:lo) / d for a divisor with its top bit set and hi < d, so the quotient fits.
std::uint64_t divide(std::uint64_t hi, std::uint64_t lo, std::uint64_t d, std::uint64_t& remainder) {
#if MAPCONV_SOFT_EXTENDED_INT128
  const unsigned __int128 n = (static_cast<unsigned __int128>(hi) << 64) | lo;
  const auto q = static_cast<std::uint64_t>(n / d);
  remainder = lo - q * d;  // the true remainder is below d, so its low 64 bits are it
  return q;
#else
  // Two 64/32 digit steps with the estimate corrected as in Knuth's algorithm D; the
  // divisor needs no normalizing shift.
  constexpr std::uint64_t base = 1ull << 32;
  const std::uint64_t d1 = d >> 32, d0 = d & 0xFFFFFFFFu;
  const std::uint64_t n1 = lo >> 32, n0 = lo & 0xFFFFFFFFu;
  std::uint64_t q1 = hi / d1, r = hi - q1 * d1;
  while (q1 >= base || q1 * d0 > ((r << 32) | n1)) {
    --q1;
    r += d1;
    if (r >= base) break;
  }
  const std::uint64_t n21 = (hi << 32) + n1 - q1 * d;
  std::uint64_t q0 = n21 / d1;
  r = n21 - q0 * d1;
  while (q0 >= base || q0 * d0 > ((r << 32) | n0)) {
    --q0;
    r += d1;
    if (r >= base) break;
  }
  remainder = (n21 << 32) + n0 - q0 * d;
  return (q1 << 32) + q0;
#endif
}

bool less(U128 a, U128 b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }

// x / 2^n with every bit shifted out ORed into the lowest bit.
U128 shift_right_sticky(U128 x, int n) {
  if (n <= 0) return x;
  if (n < 64) {
    const std::uint64_t lost = x.lo << (64 - n);
    return {x.hi >> n, (x.lo >> n) | (x.hi << (64 - n)) | (lost != 0 ? 1u : 0u)};
  }
  if (n == 64) return {0, x.hi | (x.lo != 0 ? 1u : 0u)};
  if (n < 128) {
    const std::uint64_t lost = x.lo | (x.hi << (128 - n));
    return {0, (x.hi >> (n - 64)) | (lost != 0 ? 1u : 0u)};
  }
  return {0, (x.hi | x.lo) != 0 ? 1u : 0u};
}

U128 shift_left(U128 x, int n) {
  if (n == 0) return x;
  if (n < 64) return {(x.hi << n) | (x.lo >> (64 - n)), x.lo << n};
  return {x.lo << (n - 64), 0};
}

int leading_zeros(U128 x) {
  return x.hi != 0 ? std::countl_zero(x.hi) : 64 + std::countl_zero(x.lo);
}

enum class Kind { zero, finite, infinity, nan, refused };

// value = significand / 2^63 * 2^exponent, significand normalized for finite values.
struct Unpacked {
  Kind kind;
  bool negative;
  int exponent;
  std::uint64_t significand;  // for a NaN: the raw pattern
};

Unpacked unpack(SoftExtended x) {
  const int field = x.sign_exponent() & 0x7FFF;
  const bool negative = (x.sign_exponent() & 0x8000u) != 0;
  const std::uint64_t m = x.significand();
  if (field == max_field) {
    if ((m & integer_bit) == 0) return {Kind::refused, negative, 0, m};
    return {(m << 1) == 0 ? Kind::infinity : Kind::nan, negative, 0, m};
  }
  if (field == 0) {
    if (m == 0) return {Kind::zero, negative, 0, 0};
    const int shift = std::countl_zero(m);
    return {Kind::finite, negative, 1 - bias - shift, m << shift};
  }
  if ((m & integer_bit) == 0) return {Kind::refused, negative, 0, m};
  return {Kind::finite, negative, field - bias, m};
}

SoftExtended make(bool negative, int field, std::uint64_t significand) {
  return SoftExtended::from_bits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | field), significand);
}

SoftExtended default_nan() { return make(true, max_field, integer_bit | quiet_bit); }
SoftExtended infinity(bool negative) { return make(negative, max_field, integer_bit); }
SoftExtended zero(bool negative) { return make(negative, 0, 0); }

// The NaN an operation on these operands returns, when one is refused or a NaN.
bool special_nan(const Unpacked& a, const Unpacked& b, SoftExtended& result) {
  if (a.kind == Kind::refused || b.kind == Kind::refused) {
    result = default_nan();
    return true;
  }
  const bool a_nan = a.kind == Kind::nan, b_nan = b.kind == Kind::nan;
  if (!a_nan && !b_nan) return false;
  const bool take_a = a_nan && (!b_nan || a.significand > b.significand ||
                                (a.significand == b.significand && !a.negative));
  const Unpacked& w = take_a ? a : b;
  result = make(w.negative, max_field, w.significand | quiet_bit);
  return true;
}

// Rounds value = m / 2^127 * 2^exponent (top bit of m set), with sticky standing for
// nonzero bits below m, once to nearest even into the extended format.
SoftExtended round_pack(bool negative, int exponent, U128 m, bool sticky) {
  if (sticky) m.lo |= 1;
  int field = exponent + bias;
  if (field <= 0) {
    m = shift_right_sticky(m, 1 - field);  // 2^-16382 per unit of 2^63 from here on
    field = 0;
  }
  std::uint64_t s = m.hi;
#if defined(MAPCONV_SOFT_EXTENDED_PLANTED_FAULT)
  const bool up = m.lo >= integer_bit;  // ties away from zero: the unit test's planted fault
#else
  const bool up = m.lo > integer_bit || (m.lo == integer_bit && (s & 1) != 0);
#endif
  if (up) {
    if (++s == 0) {
      s = integer_bit;
      ++field;
    } else if (field == 0 && (s & integer_bit) != 0) {
      field = 1;
    }
  }
  if (field >= max_field) return infinity(negative);
  if (s == 0) return zero(negative);
  return make(negative, field, s);
}

SoftExtended pack_exact(const Unpacked& x) {
  return round_pack(x.negative, x.exponent, U128{x.significand, 0}, false);
}

SoftExtended add(Unpacked a, Unpacked b) {
  SoftExtended nan;
  if (special_nan(a, b, nan)) return nan;
  if (a.kind == Kind::infinity || b.kind == Kind::infinity) {
    if (a.kind == Kind::infinity && b.kind == Kind::infinity && a.negative != b.negative)
      return default_nan();
    return infinity(a.kind == Kind::infinity ? a.negative : b.negative);
  }
  if (a.kind == Kind::zero && b.kind == Kind::zero) return zero(a.negative && b.negative);
  if (b.kind == Kind::zero) return pack_exact(a);
  if (a.kind == Kind::zero) return pack_exact(b);

  // a is the larger in magnitude from here on.
  if (a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand)) {
    const Unpacked t = a;
    a = b;
    b = t;
  }
  const U128 big{a.significand, 0};
  const U128 small = shift_right_sticky(U128{b.significand, 0}, a.exponent - b.exponent);
  if (a.negative == b.negative) {
    // big.lo is 0, so the low halves cannot carry.
    U128 sum{big.hi + small.hi, small.lo};
    int exponent = a.exponent;
    if (sum.hi < big.hi) {  // carried out of the top: one bit more
      sum = shift_right_sticky(sum, 1);
      sum.hi |= integer_bit;
      ++exponent;
    }
    return round_pack(a.negative, exponent, sum, false);
  }
  // Where the alignment lost bits into the sticky one, the difference needs at most one
  // bit of normalizing, and 64 guard bits keep that sticky bit below the rounding bit.
  U128 difference{big.hi - small.hi, big.lo - small.lo};
  if (big.lo < small.lo) --difference.hi;
  if (difference.hi == 0 && difference.lo == 0) return zero(false);
  const int shift = leading_zeros(difference);
  return round_pack(a.negative, a.exponent - shift, shift_left(difference, shift), false);
}

// The fraction below a quotient or root, to the precision rounding needs: zero, below,
// at or above one half.
std::uint64_t fraction_class(bool nonzero, int against_half) {
  if (!nonzero) return 0;
  return against_half < 0 ? 0x4000000000000000ull : against_half == 0 ? integer_bit : 0xC000000000000000ull;
}

// The pattern of a float or double (Precision bits with the integer bit, ExponentBits
// of exponent), rounded once from the extended value as FSTP m32/m64 stores it.
template <int Precision, int ExponentBits>
std::uint64_t narrow(SoftExtended x) {
  constexpr int fraction_bits = Precision - 1;
  constexpr int total_bits = 1 + ExponentBits + fraction_bits;
  constexpr std::uint64_t all_ones_field = (1ull << ExponentBits) - 1;
  constexpr int target_bias = (1 << (ExponentBits - 1)) - 1;
  constexpr int min_exponent = 1 - target_bias;
  const Unpacked u = unpack(x);
  const std::uint64_t sign = static_cast<std::uint64_t>(u.negative) << (total_bits - 1);
  const std::uint64_t infinity_bits = sign | (all_ones_field << fraction_bits);
  const std::uint64_t target_quiet = 1ull << (fraction_bits - 1);
  switch (u.kind) {
    case Kind::zero: return sign;
    case Kind::infinity: return infinity_bits;
    case Kind::refused: return (1ull << (total_bits - 1)) | (all_ones_field << fraction_bits) | target_quiet;
    case Kind::nan:  // the top of the payload, quiet bit included, truncated
      return infinity_bits | target_quiet | ((u.significand & ~integer_bit) >> (64 - Precision));
    case Kind::finite: break;
  }
  if (u.exponent > target_bias) return infinity_bits;
  int shift = 64 - Precision;
  if (u.exponent < min_exponent) shift += min_exponent - u.exponent;
  if (shift > 64) return sign;  // below half the smallest denormal
  std::uint64_t kept = 0, rest = u.significand, half = integer_bit;
  if (shift < 64) {
    kept = u.significand >> shift;
    rest = u.significand & ((1ull << shift) - 1);
    half = 1ull << (shift - 1);
  }
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  // A denormal's rounding up to the smallest normal carries into the exponent field;
  // for a normal the integer bit adds one to the field and a carry out one more.
  const std::uint64_t bits =
      u.exponent < min_exponent ? kept
                                : (static_cast<std::uint64_t>(u.exponent + target_bias - 1) << fraction_bits) + kept;
  if ((bits >> fraction_bits) >= all_ones_field) return infinity_bits;
  return sign | bits;
}

}  // namespace

SoftExtended::SoftExtended(int v) { *this = from_int64(v); }

SoftExtended SoftExtended::from_uint64(std::uint64_t v) {
  if (v == 0) return {};
  const int shift = std::countl_zero(v);
  return from_bits(static_cast<std::uint16_t>(bias + 63 - shift), v << shift);
}

SoftExtended SoftExtended::from_int64(std::int64_t v) {
  const std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  const SoftExtended m = from_uint64(magnitude);
  return v < 0 ? -m : m;
}

SoftExtended::SoftExtended(float v) {
  const std::uint32_t b = std::bit_cast<std::uint32_t>(v);
  const bool negative = (b >> 31) != 0;
  const int field = static_cast<int>((b >> 23) & 0xFF);
  const std::uint64_t fraction = b & 0x7FFFFFu;
  if (field == 0xFF) {
    // FLD quiets a signalling NaN; the payload keeps its place below the quiet bit.
    *this = fraction == 0 ? infinity(negative) : make(negative, max_field, integer_bit | quiet_bit | (fraction << 40));
  } else if (field == 0) {
    *this = fraction == 0 ? zero(negative)
                          : round_pack(negative, -126 - 23 + 63 - std::countl_zero(fraction),
                                       U128{fraction << std::countl_zero(fraction), 0}, false);
  } else {
    *this = make(negative, field - 127 + bias, integer_bit | (fraction << 40));
  }
}

SoftExtended::SoftExtended(double v) {
  const std::uint64_t b = std::bit_cast<std::uint64_t>(v);
  const bool negative = (b >> 63) != 0;
  const int field = static_cast<int>((b >> 52) & 0x7FF);
  const std::uint64_t fraction = b & 0xFFFFFFFFFFFFFull;
  if (field == 0x7FF) {
    *this = fraction == 0 ? infinity(negative) : make(negative, max_field, integer_bit | quiet_bit | (fraction << 11));
  } else if (field == 0) {
    *this = fraction == 0 ? zero(negative)
                          : round_pack(negative, -1022 - 52 + 63 - std::countl_zero(fraction),
                                       U128{fraction << std::countl_zero(fraction), 0}, false);
  } else {
    *this = make(negative, field - 1023 + bias, integer_bit | (fraction << 11));
  }
}

SoftExtended::operator float() const {
  return std::bit_cast<float>(static_cast<std::uint32_t>(narrow<24, 8>(*this)));
}

SoftExtended::operator double() const { return std::bit_cast<double>(narrow<53, 11>(*this)); }

SoftExtended operator+(SoftExtended a, SoftExtended b) { return add(unpack(a), unpack(b)); }

SoftExtended operator-(SoftExtended a, SoftExtended b) {
  Unpacked nb = unpack(b);
  if (nb.kind != Kind::nan) nb.negative = !nb.negative;  // a NaN keeps its sign through FSUB
  return add(unpack(a), nb);
}

SoftExtended operator*(SoftExtended a, SoftExtended b) {
  const Unpacked ua = unpack(a), ub = unpack(b);
  SoftExtended nan;
  if (special_nan(ua, ub, nan)) return nan;
  const bool negative = ua.negative != ub.negative;
  if (ua.kind == Kind::infinity || ub.kind == Kind::infinity) {
    if (ua.kind == Kind::zero || ub.kind == Kind::zero) return default_nan();
    return infinity(negative);
  }
  if (ua.kind == Kind::zero || ub.kind == Kind::zero) return zero(negative);
  U128 p = multiply(ua.significand, ub.significand);
  int exponent = ua.exponent + ub.exponent;
  if ((p.hi & integer_bit) != 0) {
    ++exponent;
  } else {
    p = shift_left(p, 1);
  }
  return round_pack(negative, exponent, p, false);
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
  const Unpacked ua = unpack(a), ub = unpack(b);
  SoftExtended nan;
  if (special_nan(ua, ub, nan)) return nan;
  const bool negative = ua.negative != ub.negative;
  if (ua.kind == Kind::infinity) return ub.kind == Kind::infinity ? default_nan() : infinity(negative);
  if (ub.kind == Kind::infinity) return zero(negative);
  if (ub.kind == Kind::zero) return ua.kind == Kind::zero ? default_nan() : infinity(negative);
  if (ua.kind == Kind::zero) return zero(negative);
  // A 64-bit quotient with its top bit set: the dividend goes in one place higher when
  // it is the smaller significand.
  int exponent = ua.exponent - ub.exponent;
  std::uint64_t hi = ua.significand >> 1, lo = ua.significand << 63;
  if (ua.significand < ub.significand) {
    hi = ua.significand;
    lo = 0;
    --exponent;
  }
  std::uint64_t r = 0;
  const std::uint64_t q = divide(hi, lo, ub.significand, r);
  const std::uint64_t rest = ub.significand - r;  // r against d - r is 2r against d
  const std::uint64_t fraction = fraction_class(r != 0, r < rest ? -1 : r == rest ? 0 : 1);
  return round_pack(negative, exponent, U128{q, fraction}, false);
}

SoftExtended sqrt(SoftExtended a) {
  const Unpacked u = unpack(a);
  if (u.kind == Kind::refused) return default_nan();
  if (u.kind == Kind::nan) return make(u.negative, max_field, u.significand | quiet_bit);
  if (u.kind == Kind::zero) return a;
  if (u.negative) return default_nan();
  if (u.kind == Kind::infinity) return a;
  // n in [2^126, 2^128) holds the significand with the exponent made even, so that
  // s = floor(sqrt(n)) has 64 bits. The root of a positive extended is always normal.
  const U128 n = (u.exponent & 1) != 0 ? U128{u.significand, 0}
                                        : U128{u.significand >> 1, u.significand << 63};
  // An estimate from above within 2^14 (double's root has 53 good bits), then one
  // Newton step, which from above stays above floor(sqrt(n)) and lands within one of it.
  const double estimate = std::sqrt(static_cast<double>(n.hi) * 18446744073709551616.0);
  std::uint64_t s = estimate >= 18446744073709551616.0 ? ~0ull : static_cast<std::uint64_t>(estimate);
  s = s > ~0ull - (1ull << 14) ? ~0ull : s + (1ull << 14);
  if (n.hi < s) {  // otherwise n.hi <= floor(sqrt(n)) <= s means s is the root already
    std::uint64_t r = 0;
    const std::uint64_t q = divide(n.hi, n.lo, s, r);
    s = (s >> 1) + (q >> 1) + (s & q & 1);
  }
  while (less(n, multiply(s, s))) --s;
  const U128 square = multiply(s, s);
  U128 remainder{n.hi - square.hi, n.lo - square.lo};
  if (n.lo < square.lo) --remainder.hi;
  // The root is never a half: above it exactly when n - s^2 > s.
  const bool above_half = remainder.hi != 0 || remainder.lo > s;
  const std::uint64_t fraction = fraction_class(remainder.hi != 0 || remainder.lo != 0, above_half ? 1 : -1);
  return round_pack(false, u.exponent >> 1, U128{s, fraction}, false);
}

SoftExtended ldexp(SoftExtended a, int n) {
  const Unpacked u = unpack(a);
  switch (u.kind) {
    case Kind::refused: return default_nan();
    case Kind::nan: return make(u.negative, max_field, u.significand | quiet_bit);
    case Kind::zero:
    case Kind::infinity: return a;
    case Kind::finite: break;
  }
  // Far enough out to overflow or vanish from any start, and no int overflow.
  constexpr int limit = 4 * bias;
  const int scale = n > limit ? limit : n < -limit ? -limit : n;
  return round_pack(u.negative, u.exponent + scale, U128{u.significand, 0}, false);
}

bool isnan(SoftExtended a) {
  const Kind k = unpack(a).kind;
  return k == Kind::nan || k == Kind::refused;  // the x87 compares a refused operand unordered
}

bool isinf(SoftExtended a) { return unpack(a).kind == Kind::infinity; }

bool operator==(SoftExtended a, SoftExtended b) {
  const Unpacked ua = unpack(a), ub = unpack(b);
  if (ua.kind == Kind::nan || ua.kind == Kind::refused || ub.kind == Kind::nan || ub.kind == Kind::refused)
    return false;
  if (ua.kind == Kind::zero || ub.kind == Kind::zero) return ua.kind == ub.kind;
  return ua.kind == ub.kind && ua.negative == ub.negative && ua.exponent == ub.exponent &&
         ua.significand == ub.significand;
}

bool operator<(SoftExtended a, SoftExtended b) {
  const Unpacked ua = unpack(a), ub = unpack(b);
  if (ua.kind == Kind::nan || ua.kind == Kind::refused || ub.kind == Kind::nan || ub.kind == Kind::refused)
    return false;
  // Magnitudes ordered by (rank, exponent, significand): zero, finite, infinity.
  auto rank = [](const Unpacked& u) { return u.kind == Kind::zero ? 0 : u.kind == Kind::finite ? 1 : 2; };
  auto magnitude_less = [&](const Unpacked& x, const Unpacked& y) {
    if (rank(x) != rank(y)) return rank(x) < rank(y);
    if (rank(x) != 1) return false;
    return x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand);
  };
  const bool a_neg = ua.negative && ua.kind != Kind::zero, b_neg = ub.negative && ub.kind != Kind::zero;
  if (a_neg != b_neg) return a_neg;
  return a_neg ? magnitude_less(ub, ua) : magnitude_less(ua, ub);
}

std::int32_t SoftExtended::truncate_to_int32() const {
  constexpr std::int32_t indefinite = std::numeric_limits<std::int32_t>::min();
  const Unpacked u = unpack(*this);
  if (u.kind == Kind::zero) return 0;
  if (u.kind != Kind::finite) return indefinite;
  if (u.exponent < 0) return 0;
  if (u.exponent > 31) return indefinite;
  const std::uint64_t magnitude = u.significand >> (63 - u.exponent);
  if (magnitude > (u.negative ? 0x80000000ull : 0x7FFFFFFFull)) return indefinite;
  return u.negative ? static_cast<std::int32_t>(0 - static_cast<std::uint32_t>(magnitude))
                    : static_cast<std::int32_t>(magnitude);
}

// x86-64 glibc's powl multiplies out an integer exponent below 4 by repeated squaring,
// each product rounded to 64 bits; so power_3 is x * (x * x), the same bits on every
// argument measured. From 4 up it goes through its logarithm and the x87's f2xm1, which
// no sequence of rounded products reproduces: (x * x) * (x * x) differs on 9% of random
// floats and on 50% of products of two floats. powl(x, 4) was found always within one
// unit in the last place of x^4 correctly rounded, and equal to it on 90.6% of floats and
// float products, so power_4 is x^4 rounded once. Counts of tools/geodesy/check_powers
// (glibc 2.36, AMD EPYC), see the lead's notes for the run of 10^9.
SoftExtended power_4(SoftExtended v) {
  const Unpacked u = unpack(v);
  if (u.kind != Kind::finite) {  // zeros, infinities and NaNs as the squares make them
    const SoftExtended square = v * v;
    return square * square;
  }
  // m^4 exactly, as four limbs from the top: (a 2^64 + b)^2 with a:b = m^2.
  const U128 square = multiply(u.significand, u.significand);
  const U128 aa = multiply(square.hi, square.hi), ab = multiply(square.hi, square.lo),
             bb = multiply(square.lo, square.lo);
  // 2ab + the top of bb, three limbs wide: carry, middle.hi, middle.lo.
  const std::uint64_t ab_carry = ab.hi >> 63;
  U128 middle{(ab.hi << 1) | (ab.lo >> 63), ab.lo << 1};
  middle.lo += bb.hi;
  std::uint64_t carry = middle.lo < bb.hi ? 1 : 0;
  middle.hi += carry;
  carry = (middle.hi < carry ? 1 : 0) + ab_carry;
  std::uint64_t limb1 = aa.lo + middle.hi;
  carry += limb1 < middle.hi ? 1 : 0;
  U128 top{aa.hi + carry, limb1};
  const std::uint64_t limb2 = middle.lo, limb3 = bb.lo;
  // m^4 / 2^252 lies in [1, 16): bring its top bit to the top.
  const int shift = std::countl_zero(top.hi);
  top = shift_left(top, shift);
  if (shift != 0) top.lo |= limb2 >> (64 - shift);
  const bool sticky = (limb2 << shift) != 0 || limb3 != 0;
  return round_pack(false, 4 * u.exponent + 3 - shift, top, sticky);
}

SoftExtended power_3(SoftExtended v) { return v * (v * v); }

}  // namespace mapconv::geodesy
