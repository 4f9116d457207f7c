// The range checks that a typed point must pass before it is converted. Each takes the
// value as stored; none of them knows the 999 that ends a dialogue.
#pragma once

#include <cstdint>

namespace points {

// The northing of the pole, the arc of 90 degrees: only northings below it are accepted.
inline constexpr float pole_northing = 9997887.0f;

constexpr bool zone_accepted(std::int32_t zone) { return zone >= 0 && zone <= 61; }
constexpr bool northing_accepted(float northing_m) { return northing_m < pole_northing; }
// Decimal degrees, ends included.
constexpr bool latitude_accepted(float latitude) {
    return !(latitude > 90.0f || latitude < -90.0f);
}
// An upper bound only: east longitudes are negative and any of them is taken.
constexpr bool longitude_accepted(float longitude) { return !(longitude > 180.0f); }
// Whole degrees of the degree-and-minute form, ends included.
constexpr bool whole_latitude_accepted(std::int32_t degrees) {
    return degrees >= -90 && degrees <= 90;
}
constexpr bool whole_longitude_accepted(std::int32_t degrees) {
    return degrees >= -180 && degrees <= 180;
}

}  // namespace points
