// Someone else's program: one point through the installed geodesy, from the ready record;
// built as C++17 too, where the span forms are not declared.
#include <cstdint>
#include <cstdio>

#include <mapconv/geodesy.hpp>

#if MAPCONV_GEODESY_VERSION_MAJOR != 2
#error "the header's version macros"
#endif

int main() {
    namespace g = mapconv::geodesy;
    const g::Utm u = g::geographic_to_utm(g::clarke1866(), 45.5f, 75.5f);
#if __cplusplus >= 202002L
    // The span form gives the same point.
    const float lat[] = {45.5f}, lon[] = {75.5f};
    std::int32_t zone[1];
    float northing[1], easting[1];
    g::geographic_to_utm(g::clarke1866(), lat, lon, zone, northing, easting);
    if (zone[0] != u.zone || northing[0] != u.northing || easting[0] != u.easting) return 1;
#endif
    std::printf("%d %.10g %.10g\n", u.zone, u.northing, u.easting);
}
