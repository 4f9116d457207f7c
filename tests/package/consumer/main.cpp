// Someone else's program: one point through the installed geodesy.
#include <cstdint>
#include <cstdio>

#include <mapconv/geodesy.hpp>

int main() {
    mapconv::geodesy::ProjectionConstants k;
    mapconv::geodesy::set_projection_constants(k);
    std::int32_t zone = 0;
    float northing = 0, easting = 0;
    mapconv::geodesy::geographic_to_utm(k, 45.5f, 75.5f, zone, northing, easting);
    std::printf("%d %.10g %.10g\n", zone, northing, easting);
}
