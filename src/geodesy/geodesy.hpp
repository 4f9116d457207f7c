#pragma once
// U.T.M. <-> geographic conversion on the Clarke 1866 ellipsoid, k0 = 0.9996.
// Angles in degrees, north and west positive; lengths in metres. Every value here
// is a 32-bit float (zone and whole degrees 32-bit integers); each step of a formula
// is evaluated in x87 extended precision and rounded to 32 bits where it stores, and
// those rounding points decide the results bit for bit, on every processor (without
// the x87, a software extended type gives the same bits), whatever floating-point
// mode the caller has set. Integers follow the x87 machine's rules: a real converted
// to a 32-bit integer that does not fit, or NaN, becomes the integer indefinite
// -2147483648, and 32-bit integer arithmetic wraps. No I/O and no state: the caller
// owns the ProjectionConstants record it passes in, or passes clarke1866()'s.
// The single-point functions need C++17; the span forms C++20.

#include <cstdint>
#if __cplusplus >= 202002L
#include <span>
#endif

#include "geodesy.h"  // the C interface, and the version macros MAPCONV_GEODESY_VERSION*

namespace mapconv::geodesy {

// The ellipsoid and projection constants, 32-bit, in this order; all 0 until set.
struct ProjectionConstants {
  float degrees_to_radians = 0;           // pi/180
  float eccentricity_squared = 0;         // e^2
  float sin_one_second = 0;               // sin 1"
  float semi_major_axis = 0;              // a, metres
  float spare = 0;                        // no operation reads it
  float full_circle = 0;                  // 360
  float seconds_per_degree = 0;           // 3600
  float one = 0;                          // 1
  float zone_width = 0;                   // 6, degrees of longitude
  float scale_factor = 0;                 // k0
  float second_eccentricity_squared = 0;  // e'^2 = e^2 / (1 - e^2)
  float sin_squared_one_second = 0;       // (sin 1")^2
};

// Writes all twelve constants into a record of the caller's; the operations read a
// record so written (one left at 0 gives NaN and zeros, not an error).
void set_projection_constants(ProjectionConstants& k);

// The record written by set_projection_constants, ready: Clarke 1866, k0 0.9996.
const ProjectionConstants& clarke1866();

// Meridian arc from the equator to latitude (degrees), times k0, in metres;
// negative in the south, and exactly odd: meridian_arc(-x) == -meridian_arc(x).
float meridian_arc(const ProjectionConstants& k, float latitude);

// Latitude and longitude (degrees) to zone, northing and easting (metres, no false
// northing), written in that order. The zone is (186 - longitude) / 6 truncated and
// is not brought into 1..60 (180 E is zone 61, 180..192 W zone 0). The central
// meridian 183 - 6 * zone wraps in 32 bits (from about +-2.1e9 degrees on); a longitude
// whose zone does not fit in 32 bits (beyond about +-1.29e10 degrees, infinite or NaN)
// gets zone -2147483648, and the series go on with what the steps make of that
// (infinities and NaNs, far out).
void geographic_to_utm(const ProjectionConstants& k, float latitude, float longitude,
                       std::int32_t& zone, float& northing, float& easting);

// Zone, northing and easting (metres) to latitude and longitude (degrees), written in
// that order; any zone, central meridian 183 - 6 * zone degrees west in wrapping 32-bit
// arithmetic. Latitude and
// longitude are NaN when whole degrees in 32 bits cannot carry the footpoint search:
// a NaN or infinite northing, one beyond about +-1.85e12 m (2^24 degrees), or one
// below about -5.5e11 m where the arc of the degree used rounds to 0.
void utm_to_geographic(const ProjectionConstants& k, std::int32_t zone, float northing,
                       float easting, float& latitude, float& longitude);

// The same two conversions with their results as a value.
struct Utm {
  std::int32_t zone;
  float northing;
  float easting;
};
struct Geographic {
  float latitude;
  float longitude;
};
inline Utm geographic_to_utm(const ProjectionConstants& k, float latitude, float longitude) {
  Utm u{};
  geographic_to_utm(k, latitude, longitude, u.zone, u.northing, u.easting);
  return u;
}
inline Geographic utm_to_geographic(const ProjectionConstants& k, std::int32_t zone,
                                    float northing, float easting) {
  Geographic g{};
  utm_to_geographic(k, zone, northing, easting, g.latitude, g.longitude);
  return g;
}

#if __cplusplus >= 202002L
// The same conversions over many points, element by element: every output is the one
// the single-point function gives for that element. All spans have the same length
// (checked: a mismatch throws std::invalid_argument before anything is written). An
// output span may be an input span itself, converted in place; no other overlap.
void geographic_to_utm(const ProjectionConstants& k, std::span<const float> latitudes,
                       std::span<const float> longitudes, std::span<std::int32_t> zones,
                       std::span<float> northings, std::span<float> eastings);
void utm_to_geographic(const ProjectionConstants& k, std::span<const std::int32_t> zones,
                       std::span<const float> northings, std::span<const float> eastings,
                       std::span<float> latitudes, std::span<float> longitudes);
#endif

// Whole degrees plus minutes, both carrying the angle's sign, as decimal degrees.
float degrees_minutes_to_degrees(std::int32_t degrees, float minutes);

// Splits an angle in degrees into whole degrees and minutes; both parts keep the
// angle's sign and |minutes| < 60. Beyond the 32-bit range, infinite or NaN, the
// degrees are -2147483648 and the minutes (angle + 2^31) * 60, as the machine gives
// them (3e9 degrees: 3.0884902e11 minutes; NaN: NaN).
void degrees_to_degrees_minutes(float angle, std::int32_t& degrees, float& minutes);

}  // namespace mapconv::geodesy
