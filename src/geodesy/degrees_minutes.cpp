// Decimal degrees <-> whole degrees and decimal minutes; both parts carry the sign.

#include <cmath>
#include <cstdint>

#include "geodesy/arithmetic.hpp"
#include "geodesy/geodesy.hpp"

namespace geodesy {

float degrees_minutes_to_degrees(std::int32_t degrees, float minutes) {
  // The whole degrees join the quotient exactly; nothing is range-checked, so
  // 5 degrees and 90 minutes are 6.5.
  return store(ext(minutes) / 60 + degrees);
}

void degrees_to_degrees_minutes(float angle, std::int32_t& degrees, float& minutes) {
  const Stored a{angle};
  degrees = truncate_to_int32(a);
  // The whole part comes back through the integer, so -0.0 keeps its sign in the
  // minutes. Beyond 32 bits a float has no fraction and is its own whole part.
  const Stored whole = fits_int32(a) ? store(static_cast<Extended>(degrees)) : a;
  if (std::isinf(a.value)) {
    minutes = 0;
    return;
  }
  minutes = store((ext(a) - whole) * 60);
}

}  // namespace geodesy
