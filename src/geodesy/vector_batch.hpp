#pragma once
// The span conversions in vector form, chosen at run time from the processor's
// features: every Highway target with vectors of two doubles or more, each in its own
// form of the multiply-add (fused where it has one); the rest get the loop of single
// points. Every form gives the bits of the single-point functions. The caller has set
// the standard floating-point mode (fp_mode.hpp).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geodesy/geodesy.hpp"

namespace mapconv::geodesy {

// Element by element over count points. An output may be an input itself (converted in
// place); no other overlap is allowed.
void vector_geographic_to_utm(const ProjectionConstants& k, const float* latitudes,
                              const float* longitudes, std::int32_t* zones, float* northings,
                              float* eastings, std::size_t count);
void vector_utm_to_geographic(const ProjectionConstants& k, const std::int32_t* zones,
                              const float* northings, const float* eastings, float* latitudes,
                              float* longitudes, std::size_t count);

// For tests and benchmarks, which pin a form with hwy::SetSupportedTargetsForTest:
// the Highway targets built in that this processor runs, best first, and the doubles
// per vector of the form the dispatch takes now (1 for the scalar loop).
std::vector<std::int64_t> vector_targets();
std::size_t vector_lanes();

}  // namespace mapconv::geodesy
