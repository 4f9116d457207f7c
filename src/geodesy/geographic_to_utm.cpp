// Geographic to U.T.M.: the transverse Mercator series in seconds of arc, terms in
// p^2 and p^4 for the northing and p and p^3 for the easting.

#include <cmath>
#include <cstdint>
#include <limits>

#include "geodesy/arithmetic.hpp"
#include "geodesy/extended.hpp"
#include "geodesy/geodesy.hpp"

namespace geodesy::extended {

void geographic_to_utm(const ProjectionConstants& k, float latitude, float longitude,
                       std::int32_t& zone, float& northing, float& easting) {
  const Stored phi{latitude};
  const Stored lambda{longitude};

  // Zone and central meridian. The zone is written before anything else.
  const Stored z = store((186 - ext(lambda)) / k.zone_width);
  zone = truncate_to_int32(z);
  if (!fits_int32(z)) {
    // No 32-bit zone holds such a longitude, so there are no grid coordinates.
    northing = std::numeric_limits<float>::quiet_NaN();
    easting = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  // 64 bits: 6 * zone leaves 32 bits from about 2.1e9 degrees on; below that
  // the value is the 32-bit one.
  const Stored lambda0 = store(static_cast<Extended>(183 - 6 * std::int64_t{zone}));

  // Longitude difference, east of the central meridian, in seconds of arc. The
  // sums with 360 are stored, so the longitude counts only to their resolution.
  const Stored a = store(ext(k.full_circle) + lambda);
  const Stored b = store(ext(k.full_circle) + lambda0);
  const Stored p = store((ext(b) - a) * k.seconds_per_degree);

  // Functions of the latitude.
  const Stored phi_r = store(ext(phi) * k.degrees_to_radians);
  const Stored s = store(std::sin(ext(phi_r)));
  const Stored c = store(std::cos(ext(phi_r)));
  const Stored s2 = store(ext(s) * s);
  const Stored c2 = store(ext(c) * c);
  const Stored c4 = store(ext(c2) * c2);
  const Stored nu = store(ext(k.semi_major_axis) /
                          std::sqrt(ext(k.one) - ext(k.eccentricity_squared) * s2));
  const Stored m{extended::meridian_arc(k, phi)};

  // Northing. The p^2 term uses the stored (sin 1")^2, not sin 1" squared; P4
  // stays extended into its step.
  const Stored n1 = store(ext(k.sin_squared_one_second) * k.scale_factor * nu * s * c * p * p *
                          0.5f + m);
  const Extended p4 = std::pow(ext(p) * k.sin_one_second, Extended{4});
  const Stored t4 = store(p4 * k.scale_factor * nu * c * c2 * s / 24);
  const Stored q = store(ext(k.second_eccentricity_squared) * c2);
  const Stored r = store(ext(q) * 2);
  const Stored f = store(ext(r) * r + ext(q) * 9 - ext(s2) / c2 + 5);
  northing = store(ext(t4) * f + n1);

  // Easting: both factors are formed and multiplied before the one store.
  const Stored u = store(ext(k.sin_one_second) * p);
  easting = store(((ext(k.second_eccentricity_squared) * c4 + c2 - s2) * (ext(u) * u) +
                   k.zone_width) *
                      (ext(k.sin_one_second) * k.scale_factor * nu * c * p / k.zone_width) +
                  500000);
}

}  // namespace geodesy::extended
