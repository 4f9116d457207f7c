#pragma once
// One point through the fast evaluation, or the extended one where the fast cannot
// decide, for the public functions and their span forms; and the kernel with a probe,
// for the tests and the verification tool.

#include <cstddef>
#include <cstdint>

#include "geodesy/fast_kernel.hpp"
#include "geodesy/geodesy.hpp"

namespace mapconv::geodesy::fast {

struct Probe;

// Whether k holds the values set_projection_constants writes: the fast evaluation has
// them built in, any other record goes to the extended evaluation.
bool is_standard(const ProjectionConstants& k);

// The whole-degree arcs of the standard record, built on first use (inline: the
// inverse's first step waits on the table's address).
ArcTable build_arc_table();
inline const ArcTable& arc_table() {
  static const ArcTable table = build_arc_table();
  return table;
}

// In the form of the Highway target this processor runs best (a fused multiply-add
// where it has one). The caller has set the standard floating-point mode (fp_mode.hpp).
void forward_point(const ProjectionConstants& k, bool standard, float latitude, float longitude,
                   std::int32_t& zone, float& northing, float& easting);
void inverse_point(const ProjectionConstants& k, bool standard, std::int32_t zone, float northing,
                   float easting, float& latitude, float& longitude);

// For tests and tools: the kernel with a probe (fast_probe.hpp), in the form of the
// Highway target the dispatch takes now (pinned with hwy::SetSupportedTargetsForTest).
// Each gives whether every rounding was decided; the results are the fast kernel's,
// decided or not. The inputs must lie within the domain (fast_kernel.hpp).
bool probe_forward(Probe& probe, float latitude, float longitude, Grid& out);
bool probe_inverse(Probe& probe, std::int32_t zone, float northing, float easting, Geographic& out);
bool probe_arc(Probe& probe, float latitude, float& arc);
bool probe_forward_latitude(Probe& probe, float latitude);
bool probe_inverse_latitude(Probe& probe, float footpoint);
// The same through the lane form, a vector at a time; decided[i] for each point.
void probe_forward_lanes(Probe& probe, const float* latitudes, const float* longitudes, std::size_t count,
                         Grid* out, bool* decided);
void probe_inverse_lanes(Probe& probe, const std::int32_t* zones, const float* northings, const float* eastings,
                         std::size_t count, Geographic* out, bool* decided);
// Whether the form the dispatch takes now fuses its multiply-adds.
bool fused_form();

}  // namespace mapconv::geodesy::fast
