#pragma once
// The two precisions of the geodesy and the one place where a step rounds.
// A step is one statement: its operations run left to right in Extended, and
// store() rounds the result to the 32-bit value that later steps use.

#include <concepts>
#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "geodesy needs long double to be the x87 extended type (64-bit significand): "
              "its results are defined by that arithmetic and would come out different");
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<float>::digits == 24,
              "geodesy needs float to be IEEE single precision");
#if defined(__FAST_MATH__)
#error "geodesy must not be built with -ffast-math: it reorders the steps the results depend on"
#endif
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "geodesy needs float arithmetic without excess precision (SSE, not -mfpmath=387)"
#endif

namespace geodesy {

// Every in-step value: 64-bit significand, round to nearest, ties to even.
using Extended = long double;

// A value a step has stored: 32 bits. Two 32-bit operands would be combined in
// single precision, so that does not compile: one side of + - * / must be Extended.
struct Stored {
  float value;
  constexpr operator float() const { return value; }
};

// A step ends here: round to the nearest 32-bit float, ties to even.
constexpr Stored store(Extended v) { return Stored{static_cast<float>(v)}; }

// Lifts a 32-bit value (stored, a constant or an argument) into a step.
constexpr Extended ext(float v) { return v; }

constexpr Extended operator+(Extended a, Stored b) { return a + ext(b.value); }
constexpr Extended operator-(Extended a, Stored b) { return a - ext(b.value); }
constexpr Extended operator*(Extended a, Stored b) { return a * ext(b.value); }
constexpr Extended operator/(Extended a, Stored b) { return a / ext(b.value); }
constexpr Extended operator+(Stored a, Extended b) { return ext(a.value) + b; }
constexpr Extended operator-(Stored a, Extended b) { return ext(a.value) - b; }
constexpr Extended operator*(Stored a, Extended b) { return ext(a.value) * b; }
constexpr Extended operator/(Stored a, Extended b) { return ext(a.value) / b; }

template <class T>
concept NotExtended = !std::same_as<T, Extended>;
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

// Whether truncating v toward zero gives a 32-bit integer (false for NaN).
constexpr bool fits_int32(Extended v) { return v > -2147483649.0L && v < 2147483648.0L; }

// Truncation toward zero into 32 bits. A plain conversion out of range is undefined,
// so here the value saturates, and NaN gives 0.
constexpr std::int32_t truncate_to_int32(Extended v) {
  if (fits_int32(v)) return static_cast<std::int32_t>(v);
  if (v > 0) return std::numeric_limits<std::int32_t>::max();
  if (v < 0) return std::numeric_limits<std::int32_t>::min();
  return 0;
}

}  // namespace geodesy
