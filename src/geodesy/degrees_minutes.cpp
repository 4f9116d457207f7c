// Decimal degrees <-> whole degrees and decimal minutes; both parts carry the sign.

#include <cstdint>

#include "geodesy/arithmetic.hpp"
#include "geodesy/extended.hpp"
#include "geodesy/fp_mode.hpp"
#include "geodesy/geodesy.hpp"

namespace mapconv::geodesy {

// Both run in the extended type directly (and the compiler may take SSE for a step that
// gives the same bits): both modes are set, and the arithmetic kept between the guards.
float degrees_minutes_to_degrees(std::int32_t degrees, float minutes) {
  const fp::StandardMode mode;
  const fp::ExtendedMode x87;
  fp::fence(degrees);
  fp::fence(minutes);
  // The whole degrees join the quotient exactly; nothing is range-checked, so
  // 5 degrees and 90 minutes are 6.5.
  float angle = store(ext(minutes) / 60 + Extended(degrees));
  fp::fence(angle);
  return angle;
}

void degrees_to_degrees_minutes(float angle, std::int32_t& degrees, float& minutes) {
  const fp::StandardMode mode;
  const fp::ExtendedMode x87;
  fp::fence(angle);
  const Stored a{angle};
  // Beyond 32 bits (and for NaN) the degrees are the integer indefinite, and the
  // minutes are what the steps make of it: the whole part comes back through the
  // integer, so -0.0 keeps its sign in the minutes.
  std::int32_t whole_degrees = truncate_to_int32(a.value);
  const Stored whole = store(Extended(whole_degrees));
  float split_minutes = store((ext(a) - whole) * 60);
  fp::fence(whole_degrees);
  fp::fence(split_minutes);
  degrees = whole_degrees;
  minutes = split_minutes;
}

}  // namespace mapconv::geodesy
