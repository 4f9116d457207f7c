#pragma once
// The x87 extended type in software, for machines without it: a sign, a 15-bit biased
// exponent and a 64-bit significand with its explicit integer bit, as the 80-bit format
// holds them. Every operation rounds once, to nearest with ties to even, over the whole
// exponent range with its denormals, and the special values (infinities, NaNs, signed
// zeros) come out as the x87 makes them, NaN payloads included. Integers follow the
// machine's rule: a real that does not fit in 32 bits, or NaN, converts to the integer
// indefinite, -2147483648.

#include <cstdint>

namespace mapconv::geodesy {

class SoftExtended {
 public:
  // +0.
  constexpr SoftExtended() = default;
  // Exact, as the x87 loads them (a signalling NaN comes in quiet).
  SoftExtended(int v);     // NOLINT: as implicit as the built-in conversions it stands in for
  SoftExtended(float v);   // NOLINT
  SoftExtended(double v);  // NOLINT
  static SoftExtended from_uint64(std::uint64_t v);  // exact: 64 bits fit
  static SoftExtended from_int64(std::int64_t v);

  // The 80-bit pattern: bit 15 of sign_exponent is the sign, bits 0..14 the biased
  // exponent (bias 16383); significand bit 63 is the integer bit.
  static constexpr SoftExtended from_bits(std::uint16_t sign_exponent, std::uint64_t significand) {
    SoftExtended x;
    x.sign_exponent_ = sign_exponent;
    x.significand_ = significand;
    return x;
  }
  constexpr std::uint16_t sign_exponent() const { return sign_exponent_; }
  constexpr std::uint64_t significand() const { return significand_; }

  // Rounded once to nearest, ties to even, as a store to memory does: overflow gives an
  // infinity, a result below the normal range a denormal or zero.
  explicit operator float() const;
  explicit operator double() const;

  friend SoftExtended operator+(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a, SoftExtended b);
  friend SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a) {
    return from_bits(static_cast<std::uint16_t>(a.sign_exponent_ ^ 0x8000u), a.significand_);
  }
  SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
  SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
  SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  // IEEE comparisons: false whenever a NaN is involved (!= true), -0 == +0.
  friend bool operator==(SoftExtended a, SoftExtended b);
  friend bool operator<(SoftExtended a, SoftExtended b);
  friend bool operator!=(SoftExtended a, SoftExtended b) { return !(a == b); }
  friend bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
  friend bool operator<=(SoftExtended a, SoftExtended b) { return a < b || a == b; }
  friend bool operator>=(SoftExtended a, SoftExtended b) { return b <= a; }

  friend SoftExtended sqrt(SoftExtended a);
  friend SoftExtended fabs(SoftExtended a) {
    return from_bits(static_cast<std::uint16_t>(a.sign_exponent_ & 0x7FFFu), a.significand_);
  }
  // a * 2^n, rounded once where the result leaves the normal range.
  friend SoftExtended ldexp(SoftExtended a, int n);
  friend bool isnan(SoftExtended a);
  friend bool isinf(SoftExtended a);
  friend bool signbit(SoftExtended a) { return (a.sign_exponent_ & 0x8000u) != 0; }

  // Truncated toward zero; -2147483648 when it does not fit or is NaN.
  std::int32_t truncate_to_int32() const;

 private:
  std::uint16_t sign_exponent_ = 0;
  std::uint64_t significand_ = 0;
};

}  // namespace mapconv::geodesy
