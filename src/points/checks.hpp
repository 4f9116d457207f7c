// The range checks that a typed point must pass before it is converted. Each takes the
// value as stored; none of them knows the 999 that ends a dialogue. Ranges include their
// ends, except the northing's, whose bound is excluded.
#pragma once

#include <cstdint>

namespace points {

inline constexpr std::int32_t lowest_zone = 0;
inline constexpr std::int32_t highest_zone = 61;
// The northing of the pole, the arc of 90 degrees: only northings below it are accepted.
inline constexpr float pole_northing = 9997887.0f;
inline constexpr float latitude_limit = 90.0f;    // either way
inline constexpr float longitude_limit = 180.0f;  // westward only: east is negative
inline constexpr std::int32_t whole_latitude_limit = 90;    // either way
inline constexpr std::int32_t whole_longitude_limit = 180;  // either way

constexpr bool zone_accepted(std::int32_t zone) {
    return zone >= lowest_zone && zone <= highest_zone;
}
constexpr bool northing_accepted(float northing_m) { return northing_m < pole_northing; }
constexpr bool latitude_accepted(float latitude) {
    return !(latitude > latitude_limit || latitude < -latitude_limit);
}
// An upper bound only: east longitudes are negative and any of them is taken.
constexpr bool longitude_accepted(float longitude) { return !(longitude > longitude_limit); }
// Whole degrees of the degree-and-minute form.
constexpr bool whole_latitude_accepted(std::int32_t degrees) {
    return degrees >= -whole_latitude_limit && degrees <= whole_latitude_limit;
}
constexpr bool whole_longitude_accepted(std::int32_t degrees) {
    return degrees >= -whole_longitude_limit && degrees <= whole_longitude_limit;
}

}  // namespace points
