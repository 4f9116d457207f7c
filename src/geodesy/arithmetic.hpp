#pragma once
// The two precisions of the geodesy and the one place where a step rounds.
// A step is one statement: its operations run left to right in an extended type, and
// store() rounds the result to the 32-bit value that later steps use.
//
// The extended type is the x87's 80-bit long double where the processor has it: that
// evaluation is the definition. Elsewhere (aarch64, WebAssembly, MSVC) it is
// SoftExtended, which gives the same bits; on x86-64 both are built and compared.
//
// Integers follow the machine's rules: a real converted to a 32-bit integer that does
// not fit (or is NaN) becomes the integer indefinite, -2147483648, and 32-bit integer
// arithmetic wraps.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

#include "geodesy/soft_extended.hpp"
#include "geodesy/soft_math.hpp"

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<float>::digits == 24,
              "geodesy needs float to be IEEE single precision");
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              "geodesy needs double to be IEEE double precision");
#if defined(__FAST_MATH__)
#error "geodesy must not be built with -ffast-math: it reorders the steps the results depend on"
#endif
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "geodesy needs float arithmetic without excess precision (SSE, not -mfpmath=387)"
#endif

#if (defined(__x86_64__) || defined(__i386__)) && defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64
#define MAPCONV_HAVE_X87 1
#else
#define MAPCONV_HAVE_X87 0
#endif

namespace mapconv::geodesy {

#if MAPCONV_HAVE_X87
// The definition: the x87's own type and the C library's functions on it.
using X87 = long double;
inline X87 sine(X87 v) { return std::sin(v); }
inline X87 cosine(X87 v) { return std::cos(v); }
inline X87 square_root(X87 v) { return std::sqrt(v); }
inline X87 power_4(X87 v) { return std::pow(v, X87{4}); }
inline X87 power_3(X87 v) { return std::pow(v, X87{3}); }
inline std::int32_t truncate_to_int32(X87 v) {
  return v > -2147483649.0L && v < 2147483648.0L ? static_cast<std::int32_t>(v)
                                                 : std::numeric_limits<std::int32_t>::min();
}
#endif

inline std::int32_t truncate_to_int32(SoftExtended v) { return v.truncate_to_int32(); }

// The extended type of this build. MAPCONV_PORTABLE_EXTENDED forces the portable one
// on an x87 machine.
#if MAPCONV_HAVE_X87 && !defined(MAPCONV_PORTABLE_EXTENDED)
using Extended = X87;
#else
using Extended = SoftExtended;
#endif

// The types a step may be evaluated in.
template <class X>
concept ExtendedNumber = std::same_as<X, SoftExtended>
#if MAPCONV_HAVE_X87
                         || std::same_as<X, X87>
#endif
    ;

// A value a step has stored: 32 bits. Two 32-bit operands would be combined in
// single precision, so that does not compile: one side of + - * / must be extended.
struct Stored {
  float value;
  constexpr operator float() const { return value; }
};

// A step ends here: round to the nearest 32-bit float, ties to even.
template <ExtendedNumber X>
Stored store(X v) {
  return Stored{static_cast<float>(v)};
}

// Lifts a 32-bit value (stored, a constant or an argument) into a step of this build.
inline Extended ext(float v) { return Extended(v); }

template <ExtendedNumber X> X operator+(X a, Stored b) { return a + X(b.value); }
template <ExtendedNumber X> X operator-(X a, Stored b) { return a - X(b.value); }
template <ExtendedNumber X> X operator*(X a, Stored b) { return a * X(b.value); }
template <ExtendedNumber X> X operator/(X a, Stored b) { return a / X(b.value); }
template <ExtendedNumber X> X operator+(Stored a, X b) { return X(a.value) + b; }
template <ExtendedNumber X> X operator-(Stored a, X b) { return X(a.value) - b; }
template <ExtendedNumber X> X operator*(Stored a, X b) { return X(a.value) * b; }
template <ExtendedNumber X> X operator/(Stored a, X b) { return X(a.value) / b; }

template <class T>
concept NotExtended = !ExtendedNumber<T>;
void operator+(Stored, Stored) = delete;
void operator-(Stored, Stored) = delete;
void operator*(Stored, Stored) = delete;
void operator/(Stored, Stored) = delete;
template <NotExtended T> void operator+(Stored, T) = delete;
template <NotExtended T> void operator-(Stored, T) = delete;
template <NotExtended T> void operator*(Stored, T) = delete;
template <NotExtended T> void operator/(Stored, T) = delete;
template <NotExtended T> void operator+(T, Stored) = delete;
template <NotExtended T> void operator-(T, Stored) = delete;
template <NotExtended T> void operator*(T, Stored) = delete;
template <NotExtended T> void operator/(T, Stored) = delete;

// A stored float truncated toward zero into 32 bits, as the x87 converts it:
// -2147483648 when it does not fit or is NaN.
constexpr std::int32_t truncate_to_int32(float v) {
  return v >= -2147483648.0f && v < 2147483648.0f ? static_cast<std::int32_t>(v)
                                                  : std::numeric_limits<std::int32_t>::min();
}

// 183 - 6 * zone in 32-bit integers, wrapping as the machine's do: the central
// meridian, degrees west.
constexpr std::int32_t central_meridian(std::int32_t zone) {
  return static_cast<std::int32_t>(183u - 6u * static_cast<std::uint32_t>(zone));
}

}  // namespace mapconv::geodesy
