#pragma once
// The worked whole conversions of both directions, shared by the single-point tests
// and the tests of the span forms.

#include <cstdint>

#include "bits.hpp"

namespace geodesy_test {

struct UtmCase {
  float latitude, longitude;
  std::int32_t zone;
  float northing, easting;
};

// The tabulated forward conversions, plus the zone-0 point beyond 180 W.
inline constexpr UtmCase tabulated_forward[] = {
    // latitude  longitude  zone  northing                easting
    { 40.0f,   105.0f,     13, exact(4427547.5),     exact(500000.0)},        // central meridian
    { 45.5f,    75.5f,     18, exact(5038400.5),     exact(460935.4375)},     // west of it
    {  0.5f,   179.0f,      1, exact(55295.4140625), exact(277410.5625)},     // zone 1 near 180 W
    { 60.0f,     3.0f,     30, exact(6651204.5),     exact(500000.0)},
    {  0.0f,   105.0f,     13, exact(0.0),           exact(500000.0)},        // equator
    {-33.9f,   -18.4f,     34, exact(-3753918.0),    exact(259577.25)},       // south and east
    { 52.0f,    -1.0f,     31, exact(5762708.0),     exact(362700.9375)},     // east as negative
    { 45.0f,   102.0f,     14, exact(4987112.0),     exact(263546.9375)},     // boundary: eastern zone
    { 45.0f,   101.999f,   14, exact(4987109.5),     exact(263626.3125)},     // rounding of 360 + lon
    { 45.0f,   180.0f,      1, exact(4987112.0),     exact(263546.9375)},     // 180 W is zone 1
    { 45.0f,  -180.0f,     61, exact(4987112.0),     exact(263546.9375)},     // 180 E is zone 61
    { 90.0f,   100.0f,     14, exact(9997887.0),     exact(500000.0)},        // the pole's arc
    {-90.0f,   100.0f,     14, exact(-9997887.0),    exact(500000.0)},
    { 45.0f,   190.0f,      0, exact(5006624.0),     exact(-51725.71484375)}, // zone 0, 7 deg off
};

struct GeographicCase {
  std::int32_t zone;
  float northing, easting, latitude, longitude;
};

// The tabulated inverse conversions.
inline constexpr GeographicCase tabulated_inverse[] = {
    // zone  northing                easting                latitude                       longitude
    {13, exact(4427547.5),     exact(500000.0),     exact(40.0),                 exact(105.0)},
    {18, exact(5038400.5),     exact(460935.4375),  exact(45.5),                 exact(75.5)},
    {31, exact(0.0),           exact(500000.0),     exact(0.0),                  exact(-3.0)},
    {13, exact(110523.046875), exact(500000.0),     exact(0.9999995827674866),   exact(105.0)},  // step down to 0
    {13, exact(4982733.0),     exact(500000.0),     exact(45.0),                 exact(105.0)},  // arc(45): no step
    {13, exact(4982732.0),     exact(500000.0),     exact(44.99999237060547),    exact(105.0)},  // one step down
    {14, exact(4987112.0),     exact(263546.9375),  exact(44.999996185302734),   exact(102.0)},
    {34, exact(-3753918.0),    exact(259577.25),    exact(-33.900001525878906),  exact(-18.399995803833008)},
    { 0, exact(5000000.0),     exact(400000.0),     exact(45.14834976196289),    exact(184.27203369140625)},
    {61, exact(5000000.0),     exact(600000.0),     exact(45.14834976196289),    exact(-184.27203369140625)},
    {13, exact(9997886.0),     exact(500000.0),     exact(89.99999237060547),    exact(105.0)},  // dialogue's limit
    {13, exact(-10000000.0),   exact(500000.0),     exact(-90.01892852783203),   exact(105.0)},  // past the pole
};

}  // namespace geodesy_test
