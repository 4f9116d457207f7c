#pragma once
// The Clarke 1866 and U.T.M. constants and the meridian-arc coefficients, 32-bit, for
// the extended and the fast evaluation alike.

#include <bit>
#include <cstdint>

namespace mapconv::geodesy::constants {

// The record's values as 32-bit floats; the bits pin each literal's rounding.
//                                                 value          bits
constexpr float degrees_to_radians          =  0.017453292f;   // 3C8EFA35  pi/180
constexpr float eccentricity_squared        =  0.006768658f;   // 3BDDCB9E  Clarke 1866
constexpr float sin_one_second              =  4.848137e-06f;  // 36A2AD2E
constexpr float semi_major_axis             =  6378206.4f;     // 4AC2A5BD  rounds to .5
constexpr float full_circle                 =  360.0f;         // 43B40000
constexpr float seconds_per_degree          =  3600.0f;        // 45610000
constexpr float one                         =  1.0f;           // 3F800000
constexpr float zone_width                  =  6.0f;           // 40C00000
constexpr float scale_factor                =  0.9996f;        // 3F7FE5C9  U.T.M. k0
constexpr float second_eccentricity_squared =  0.006814785f;   // 3BDF4E8F  e^2 / (1 - e^2)
constexpr float sin_squared_one_second      =  2.3504431e-11f; // 2DCEBF46

static_assert(std::bit_cast<std::uint32_t>(degrees_to_radians)          == 0x3C8EFA35);
static_assert(std::bit_cast<std::uint32_t>(eccentricity_squared)        == 0x3BDDCB9E);
static_assert(std::bit_cast<std::uint32_t>(sin_one_second)              == 0x36A2AD2E);
static_assert(std::bit_cast<std::uint32_t>(semi_major_axis)             == 0x4AC2A5BD);
static_assert(std::bit_cast<std::uint32_t>(full_circle)                 == 0x43B40000);
static_assert(std::bit_cast<std::uint32_t>(seconds_per_degree)          == 0x45610000);
static_assert(std::bit_cast<std::uint32_t>(one)                         == 0x3F800000);
static_assert(std::bit_cast<std::uint32_t>(zone_width)                  == 0x40C00000);
static_assert(std::bit_cast<std::uint32_t>(scale_factor)                == 0x3F7FE5C9);
static_assert(std::bit_cast<std::uint32_t>(second_eccentricity_squared) == 0x3BDF4E8F);
static_assert(std::bit_cast<std::uint32_t>(sin_squared_one_second)      == 0x2DCEBF46);

// Clarke 1866 meridian arc in multiple angles: metres per degree of latitude, then
// the coefficients of sin 2r, 4r, 6r, 8r. 32-bit constants: as extended literals
// they would change about one arc in two hundred.
//                                 value           bits
constexpr float arc_per_degree =  111132.086f;  // 47D90E0B
constexpr float arc_sin_2r     =  16216.944f;   // 467D63C7
constexpr float arc_sin_4r     =  17.209356f;   // 4189ACC3
constexpr float arc_sin_6r     =  0.022723f;    // 3CBA2596
constexpr float arc_sin_8r     =  3.2e-05f;     // 380637BD

static_assert(std::bit_cast<std::uint32_t>(arc_per_degree) == 0x47D90E0B);
static_assert(std::bit_cast<std::uint32_t>(arc_sin_2r)     == 0x467D63C7);
static_assert(std::bit_cast<std::uint32_t>(arc_sin_4r)     == 0x4189ACC3);
static_assert(std::bit_cast<std::uint32_t>(arc_sin_6r)     == 0x3CBA2596);
static_assert(std::bit_cast<std::uint32_t>(arc_sin_8r)     == 0x380637BD);


}  // namespace mapconv::geodesy::constants
