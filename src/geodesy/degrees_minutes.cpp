// Decimal degrees <-> whole degrees and decimal minutes; both parts carry the sign.

#include <cstdint>

#include "geodesy/arithmetic.hpp"
#include "geodesy/extended.hpp"
#include "geodesy/geodesy.hpp"

namespace geodesy {

float degrees_minutes_to_degrees(std::int32_t degrees, float minutes) {
  // The whole degrees join the quotient exactly; nothing is range-checked, so
  // 5 degrees and 90 minutes are 6.5.
  return store(ext(minutes) / 60 + Extended(degrees));
}

void degrees_to_degrees_minutes(float angle, std::int32_t& degrees, float& minutes) {
  const Stored a{angle};
  // Beyond 32 bits (and for NaN) the degrees are the integer indefinite, and the
  // minutes are what the steps make of it: the whole part comes back through the
  // integer, so -0.0 keeps its sign in the minutes.
  degrees = truncate_to_int32(a.value);
  const Stored whole = store(Extended(degrees));
  minutes = store((ext(a) - whole) * 60);
}

}  // namespace geodesy
