// Clarke 1866 constants and the scaled meridian arc.

#include "geodesy/arithmetic.hpp"
#include "geodesy/constants.hpp"
#include "geodesy/extended.hpp"
#include "geodesy/extended_instances.hpp"
#include "geodesy/geodesy.hpp"

namespace mapconv::geodesy {

using namespace constants;

void set_projection_constants(ProjectionConstants& k) {
  k.degrees_to_radians = degrees_to_radians;
  k.eccentricity_squared = eccentricity_squared;
  k.sin_one_second = sin_one_second;
  k.semi_major_axis = semi_major_axis;
  k.spare = 0;
  k.full_circle = full_circle;
  k.seconds_per_degree = seconds_per_degree;
  k.one = one;
  k.zone_width = zone_width;
  k.scale_factor = scale_factor;
  k.second_eccentricity_squared = second_eccentricity_squared;
  k.sin_squared_one_second = sin_squared_one_second;
}

const ProjectionConstants& clarke1866() {
  static const ProjectionConstants k = [] {
    ProjectionConstants filled;
    set_projection_constants(filled);
    return filled;
  }();
  return k;
}

template <ExtendedNumber X>
float extended::meridian_arc(const ProjectionConstants& k, float latitude) {
  const Stored r = store(X(latitude) * k.degrees_to_radians);
  // The multiples of r stay extended; S is stored after its third term and the
  // last two terms and k0 apply to that rounded S.
  const Stored s = store(X(latitude) * X(arc_per_degree) - sine(2 * X(r)) * X(arc_sin_2r) +
                         sine(4 * X(r)) * X(arc_sin_4r));
  const Stored m = store((X(s) - sine(6 * X(r)) * X(arc_sin_6r) +
                          sine(8 * X(r)) * X(arc_sin_8r)) * k.scale_factor);
  return m;
}

#define MAPCONV_DECLARE(X) template float extended::meridian_arc<X>(const ProjectionConstants&, float);
MAPCONV_EXTENDED_INSTANCES(MAPCONV_DECLARE)
#undef MAPCONV_DECLARE

}  // namespace mapconv::geodesy
