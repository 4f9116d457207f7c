#pragma once
// One point through the fast evaluation, or the extended one where the fast cannot
// decide, for the public functions and their span forms.

#include <cstdint>

#include "geodesy/fast_kernel.hpp"
#include "geodesy/geodesy.hpp"

namespace geodesy::fast {

// Whether k holds the values set_projection_constants writes: the fast evaluation has
// them built in, any other record goes to the extended evaluation.
bool is_standard(const ProjectionConstants& k);

// The whole-degree arcs of the standard record, built on first use.
const ArcTable& arc_table();

void forward_point(const ProjectionConstants& k, bool standard, float latitude, float longitude,
                   std::int32_t& zone, float& northing, float& easting);
void inverse_point(const ProjectionConstants& k, bool standard, std::int32_t zone, float northing,
                   float easting, float& latitude, float& longitude);

}  // namespace geodesy::fast
