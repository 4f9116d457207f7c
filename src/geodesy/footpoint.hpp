#pragma once
// The footpoint search of utm_to_geographic, on its own for the benchmarks.

#include "geodesy/geodesy.hpp"

namespace geodesy {

// The latitude in degrees whose meridian arc is northing (metres): a downward search
// over whole degrees from northing / 110523 + 1, then two linear steps within the
// degree found. NaN when whole degrees in 32 bits cannot carry the search: a NaN or
// infinite northing, an estimate or search beyond +-2^24 degrees (about +-1.85e12 m),
// or an arc of the degree used that rounds to 0. The downward search always ends on a
// degree whose next arc is larger, so that last can only happen where the estimate
// is already below the point: northings below about -5.5e11 m.
float footpoint_latitude(const ProjectionConstants& k, float northing);

}  // namespace geodesy
