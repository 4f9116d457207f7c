/* Someone else's C program: one point, then a span with a length that does not match. */
#include <stdint.h>
#include <stdio.h>

#include <mapconv/geodesy.h>

int main(void) {
  const mapconv_projection_constants* k = mapconv_clarke1866();
  int32_t zone = 0;
  float northing = 0, easting = 0;
  if (mapconv_geodesy_version() != MAPCONV_GEODESY_VERSION) return 2;
  if (mapconv_geographic_to_utm(k, 45.5f, 75.5f, &zone, &northing, &easting) != MAPCONV_OK) {
    return 3;
  }
  float lat[2] = {45.5f, 0}, lon[2] = {75.5f, 0}, n[2], e[2];
  int32_t z[2];
  if (mapconv_geographic_to_utm_n(k, lat, 2, lon, 2, z, 2, n, 2, e, 1) !=
      MAPCONV_LENGTH_MISMATCH) {
    return 4;
  }
  printf("%d %.10g %.10g\n", zone, northing, easting);
  return 0;
}
