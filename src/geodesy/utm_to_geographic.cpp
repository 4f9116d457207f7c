// U.T.M. to geographic: the footpoint latitude, then the inverse transverse Mercator
// series in sec, tan and sin 1", terms in x^2 and x^4 for the latitude and x and x^3
// for the longitude.

#include <cmath>
#include <cstdint>
#include <limits>

#include "geodesy/arithmetic.hpp"
#include "geodesy/constants.hpp"
#include "geodesy/extended.hpp"
#include "geodesy/extended_instances.hpp"
#include "geodesy/geodesy.hpp"

namespace mapconv::geodesy::extended {
namespace {

// From 2^24 on a 32-bit float no longer holds every whole degree: g - 1 can equal g
// and the search would not end.
constexpr float whole_degrees_end = 16777216;

// The whole degree below which the downward search from g cannot stop: every degree
// from the one returned up to g has an arc above n. The arc of a positive whole degree
// is at least k0 (111132.0859 g - 16216.944 - 17.21 - 0.023) less the roundings of its
// two stores, each under half a float spacing, 2^16 below 2^41 m (2^24 degrees). k0
// 111132.0859 is 111087.63235 (k0 the 32-bit 0.9996), so with 111087.632 and 16300 +
// 2^18 for the rest, an arc is above n for every g > (n + 278444) / 111087.632; one
// degree more is margin for the quotient. Far above the point (northings from about
// 1e9 m, where the estimate runs ahead by 0.5%) this replaces up to 10^5 steps by a
// few; nearer, it returns g.
float first_degree_to_test(float n, float g) {
  if (!(n > 0) || !(g > 0)) return g;
  const double lowest_safe = std::floor((double{n} + 278444) / 111087.632) + 2;
  return lowest_safe - 1 < g ? static_cast<float>(lowest_safe - 1) : g;
}

}  // namespace

template <ExtendedNumber X>
float footpoint_latitude(const ProjectionConstants& k, float northing, int* arcs_searched) {
  constexpr float none = std::numeric_limits<float>::quiet_NaN();
  const Stored n{northing};
  int arcs = 0;
  const auto arc = [&](Stored g) {
    ++arcs;
    return Stored{extended::meridian_arc<X>(k, g)};
  };
  const auto counted = [&](float v) {
    if (arcs_searched) *arcs_searched = arcs;
    return v;
  };

  // 110523 is just below the arc of every whole degree, so from a northing of 0 or
  // more the estimate is never below the degree that holds the point.
  const X estimate = X(n) / 110523 + 1;
  if (!(estimate > X(-whole_degrees_end) && estimate < X(whole_degrees_end))) return counted(none);
  const std::int32_t k_degrees = truncate_to_int32(estimate);
  Stored g = store(X(k_degrees));
  g = store(X(g) - 1);
  g = Stored{first_degree_to_test(n, g)};
  Stored m = arc(g);
  while (n < m) {
    if (g <= -whole_degrees_end) return counted(none);
    g = store(X(g) - 1);
    m = arc(g);
  }
  const Stored phi0 = g;
  const Stored m0 = m;

  const Stored g1 = store(X(phi0) + 1);
  const Stored m1{extended::meridian_arc<X>(k, g1)};
  const Stored dm = store(X(m1) - m0);
  if (!(dm > 0)) return counted(none);
  // Two steps with the same Dm; no further iteration.
  const Stored phi_a = store((X(n) - m0) / dm + phi0);
  const Stored m_a{extended::meridian_arc<X>(k, phi_a)};
  const Stored phi_f = store((X(n) - m_a) / dm + phi_a);
  return counted(phi_f);
}

template <ExtendedNumber X>
void utm_to_geographic(const ProjectionConstants& k, std::int32_t zone, float northing,
                       float easting, float& latitude, float& longitude) {
  // 32-bit integers, wrapping as the machine's do.
  const Stored lambda0 = store(X(central_meridian(zone)));
  const Stored phi_f{footpoint_latitude<X>(k, northing)};
  if (std::isnan(phi_f.value)) {
    latitude = phi_f;
    longitude = phi_f;
    return;
  }
  const Stored e{easting};

  const Stored phi_r = store(X(k.degrees_to_radians) * phi_f);
  const Stored s = store(sine(X(phi_r)));
  const Stored c = store(cosine(X(phi_r)));
  const Stored s2 = store(X(s) * s);
  const Stored c2 = store(X(c) * c);
  const Stored c4 = store(X(c2) * c2);
  const Stored sec = store(X(k.one) / c);
  const Stored sec2 = store(X(sec) * sec);
  const Stored nu = store(X(k.semi_major_axis) /
                          square_root(X(k.one) - X(k.eccentricity_squared) * s2));
  const Stored x = store((X(e) - 500000) / (X(k.scale_factor) * nu));
  const Stored x2 = store(X(x) * x);
  const Stored w = store(X(k.second_eccentricity_squared) * c2 + k.one);
  // 6e'^2 (c^2 - s^2) as 6e'^2 (1 - 2 s2), and 5 + 3t^2 as 3 sec2 + 2.
  const Stored t = store((1 - X(s2) * 2) * k.second_eccentricity_squared * 6 + X(sec2) * 3 + 2);
  const Stored h = store(X(k.second_eccentricity_squared) * c4);
  const Stored v = store((X(t) - (X(c2) * s2 * 3 + h) * k.second_eccentricity_squared * 3) / 12);

  // 7200 and 21600 carry the 1/2 and 1/6 together with radians to degrees via
  // seconds of arc; s is divided by the whole product sin 1" * c * 7200.
  latitude = store(X(phi_f) - (X(w) - X(x2) * v) * x2 *
                                  (X(s) / (X(k.sin_one_second) * c * 7200)));
  const X x3 = power_3(X(x));
  const Stored d_lambda = store((X(x) * 6 - x3 * (X(h) + s2 + 1) * sec2) *
                                (X(sec) / (X(k.sin_one_second) * 21600)));
  longitude = store(X(lambda0) - d_lambda);
}

#define MAPCONV_DECLARE(X)                                                                 \
  template float footpoint_latitude<X>(const ProjectionConstants&, float, int*);          \
  template void utm_to_geographic<X>(const ProjectionConstants&, std::int32_t, float, float, \
                                     float&, float&);
MAPCONV_EXTENDED_INSTANCES(MAPCONV_DECLARE)
#undef MAPCONV_DECLARE

}  // namespace mapconv::geodesy::extended
