// Geographic to U.T.M.: the transverse Mercator series in seconds of arc, terms in
// p^2 and p^4 for the northing and p and p^3 for the easting.

#include <cstdint>

#include "geodesy/arithmetic.hpp"
#include "geodesy/extended.hpp"
#include "geodesy/extended_instances.hpp"
#include "geodesy/geodesy.hpp"

namespace mapconv::geodesy::extended {

template <ExtendedNumber X>
void geographic_to_utm(const ProjectionConstants& k, float latitude, float longitude,
                       std::int32_t& zone, float& northing, float& easting) {
  const Stored phi{latitude};
  const Stored lambda{longitude};

  // Zone and central meridian. The zone is written before anything else. A quotient
  // beyond 32 bits gives the integer indefinite, and 6 * zone wraps: the machine's rules.
  const Stored z = store((186 - X(lambda)) / k.zone_width);
  zone = truncate_to_int32(z.value);
  const Stored lambda0 = store(X(central_meridian(zone)));

  // Longitude difference, east of the central meridian, in seconds of arc. The
  // sums with 360 are stored, so the longitude counts only to their resolution.
  const Stored a = store(X(k.full_circle) + lambda);
  const Stored b = store(X(k.full_circle) + lambda0);
  const Stored p = store((X(b) - a) * k.seconds_per_degree);

  // Functions of the latitude.
  const Stored phi_r = store(X(phi) * k.degrees_to_radians);
  const Stored s = store(sine(X(phi_r)));
  const Stored c = store(cosine(X(phi_r)));
  const Stored s2 = store(X(s) * s);
  const Stored c2 = store(X(c) * c);
  const Stored c4 = store(X(c2) * c2);
  const Stored nu = store(X(k.semi_major_axis) /
                          square_root(X(k.one) - X(k.eccentricity_squared) * s2));
  const Stored m{extended::meridian_arc<X>(k, phi)};

  // Northing. The p^2 term uses the stored (sin 1")^2, not sin 1" squared; P4
  // stays extended into its step.
  const Stored n1 = store(X(k.sin_squared_one_second) * k.scale_factor * nu * s * c * p * p *
                          X(0.5f) + m);
  const X p4 = power_4(X(p) * k.sin_one_second);
  const Stored t4 = store(p4 * k.scale_factor * nu * c * c2 * s / 24);
  const Stored q = store(X(k.second_eccentricity_squared) * c2);
  const Stored r = store(X(q) * 2);
  const Stored f = store(X(r) * r + X(q) * 9 - X(s2) / c2 + 5);
  northing = store(X(t4) * f + n1);

  // Easting: both factors are formed and multiplied before the one store.
  const Stored u = store(X(k.sin_one_second) * p);
  easting = store(((X(k.second_eccentricity_squared) * c4 + c2 - s2) * (X(u) * u) +
                   k.zone_width) *
                      (X(k.sin_one_second) * k.scale_factor * nu * c * p / k.zone_width) +
                  500000);
}

#define MAPCONV_DECLARE(X) \
  template void geographic_to_utm<X>(const ProjectionConstants&, float, float, std::int32_t&, float&, float&);
MAPCONV_EXTENDED_INSTANCES(MAPCONV_DECLARE)
#undef MAPCONV_DECLARE

}  // namespace mapconv::geodesy::extended
