#pragma once
// The extended-precision evaluation: each step in the extended type, rounded to 32 bits
// where it stores. It defines every result. The public functions reach it when the fast
// evaluation cannot decide a rounding or the input lies outside the ranges the fast
// evaluation was analysed for, and every test compares against it.
//
// Each operation is a template over the extended type: X87 (the definition, on x86) and
// SoftExtended (the portable type, which must give the same bits) are both built where
// the x87 exists; the default is the build's Extended.

#include <cstdint>

#include "geodesy/arithmetic.hpp"
#include "geodesy/geodesy.hpp"

namespace mapconv::geodesy::extended {

template <ExtendedNumber X = Extended>
float meridian_arc(const ProjectionConstants& k, float latitude);

template <ExtendedNumber X = Extended>
void geographic_to_utm(const ProjectionConstants& k, float latitude, float longitude,
                       std::int32_t& zone, float& northing, float& easting);

template <ExtendedNumber X = Extended>
void utm_to_geographic(const ProjectionConstants& k, std::int32_t zone, float northing,
                       float easting, float& latitude, float& longitude);

// The latitude in degrees whose meridian arc is northing (metres): a downward search
// over whole degrees from northing / 110523 + 1, then two linear steps within the
// degree found. NaN when whole degrees in 32 bits cannot carry the search: a NaN or
// infinite northing, an estimate or search beyond +-2^24 degrees (about +-1.85e12 m),
// or an arc of the degree used that rounds to 0. The downward search always ends on a
// degree whose next arc is larger, so that last can only happen where the estimate
// is already below the point: northings below about -5.5e11 m.
// arcs_searched, when given, counts the whole-degree arcs the search evaluated.
template <ExtendedNumber X = Extended>
float footpoint_latitude(const ProjectionConstants& k, float northing, int* arcs_searched = nullptr);

}  // namespace mapconv::geodesy::extended
