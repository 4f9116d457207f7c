// U.T.M. to geographic: the footpoint latitude, then the inverse transverse Mercator
// series in sec, tan and sin 1", terms in x^2 and x^4 for the latitude and x and x^3
// for the longitude.

#include <cmath>
#include <cstdint>
#include <limits>

#include "geodesy/arithmetic.hpp"
#include "geodesy/extended.hpp"
#include "geodesy/geodesy.hpp"

namespace geodesy::extended {
namespace {

// From 2^24 on a 32-bit float no longer holds every whole degree: g - 1 can equal g
// and the search would not end.
constexpr Extended whole_degrees_end = 16777216;

}  // namespace

float footpoint_latitude(const ProjectionConstants& k, float northing) {
  constexpr float none = std::numeric_limits<float>::quiet_NaN();
  const Stored n{northing};

  // 110523 is just below the arc of every whole degree, so from a northing of 0 or
  // more the estimate is never below the degree that holds the point.
  const Extended estimate = ext(n) / 110523 + 1;
  if (!(estimate > -whole_degrees_end && estimate < whole_degrees_end)) return none;
  const std::int32_t k_degrees = truncate_to_int32(estimate);
  Stored g = store(static_cast<Extended>(k_degrees));
  g = store(ext(g) - 1);
  Stored m{extended::meridian_arc(k, g)};
  while (n < m) {
    if (g <= -whole_degrees_end) return none;
    g = store(ext(g) - 1);
    m = Stored{extended::meridian_arc(k, g)};
  }
  const Stored phi0 = g;
  const Stored m0 = m;

  const Stored g1 = store(ext(phi0) + 1);
  const Stored m1{extended::meridian_arc(k, g1)};
  const Stored dm = store(ext(m1) - m0);
  if (!(dm > 0)) return none;
  // Two steps with the same Dm; no further iteration.
  const Stored phi_a = store((ext(n) - m0) / dm + phi0);
  const Stored m_a{extended::meridian_arc(k, phi_a)};
  const Stored phi_f = store((ext(n) - m_a) / dm + phi_a);
  return phi_f;
}

void utm_to_geographic(const ProjectionConstants& k, std::int32_t zone, float northing,
                       float easting, float& latitude, float& longitude) {
  // 64 bits: any 32-bit zone gets its central meridian without overflow.
  const Stored lambda0 = store(static_cast<Extended>(183 - 6 * std::int64_t{zone}));
  const Stored phi_f{footpoint_latitude(k, northing)};
  if (std::isnan(phi_f.value)) {
    latitude = phi_f;
    longitude = phi_f;
    return;
  }
  const Stored e{easting};

  const Stored phi_r = store(ext(k.degrees_to_radians) * phi_f);
  const Stored s = store(std::sin(ext(phi_r)));
  const Stored c = store(std::cos(ext(phi_r)));
  const Stored s2 = store(ext(s) * s);
  const Stored c2 = store(ext(c) * c);
  const Stored c4 = store(ext(c2) * c2);
  const Stored sec = store(ext(k.one) / c);
  const Stored sec2 = store(ext(sec) * sec);
  const Stored nu = store(ext(k.semi_major_axis) /
                          std::sqrt(ext(k.one) - ext(k.eccentricity_squared) * s2));
  const Stored x = store((ext(e) - 500000) / (ext(k.scale_factor) * nu));
  const Stored x2 = store(ext(x) * x);
  const Stored w = store(ext(k.second_eccentricity_squared) * c2 + k.one);
  // 6e'^2 (c^2 - s^2) as 6e'^2 (1 - 2 s2), and 5 + 3t^2 as 3 sec2 + 2.
  const Stored t = store((1 - ext(s2) * 2) * k.second_eccentricity_squared * 6 + ext(sec2) * 3 + 2);
  const Stored h = store(ext(k.second_eccentricity_squared) * c4);
  const Stored v = store((ext(t) - (ext(c2) * s2 * 3 + h) * k.second_eccentricity_squared * 3) / 12);

  // 7200 and 21600 carry the 1/2 and 1/6 together with radians to degrees via
  // seconds of arc; s is divided by the whole product sin 1" * c * 7200.
  latitude = store(ext(phi_f) - (ext(w) - ext(x2) * v) * x2 *
                                    (ext(s) / (ext(k.sin_one_second) * c * 7200)));
  const Extended x3 = std::pow(ext(x), Extended{3});
  const Stored d_lambda = store((ext(x) * 6 - x3 * (ext(h) + s2 + 1) * sec2) *
                                (ext(sec) / (ext(k.sin_one_second) * 21600)));
  longitude = store(ext(lambda0) - d_lambda);
}

}  // namespace geodesy::extended
