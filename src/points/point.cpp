#include "points/point.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace points {
namespace {

ShownAngle shown(std::int32_t degrees, float minutes, char positive, char negative) {
    char letter = ' ';
    if (degrees > 0 && minutes >= 0.0f) letter = positive;
    if (degrees < 0 && minutes <= 0.0f) letter = negative;
    // A 32-bit negation leaves the most negative degrees as they are.
    const std::int32_t whole =
        degrees == std::numeric_limits<std::int32_t>::min() ? degrees : std::abs(degrees);
    return {whole, std::fabs(minutes), letter};
}

}  // namespace

void convert_from_utm(const geodesy::ProjectionConstants& k, Point& p) {
    geodesy::utm_to_geographic(k, p.zone, p.northing, p.easting, p.latitude, p.longitude);
    geodesy::degrees_to_degrees_minutes(p.latitude, p.latitude_degrees, p.latitude_minutes);
    geodesy::degrees_to_degrees_minutes(p.longitude, p.longitude_degrees, p.longitude_minutes);
}

void convert_from_degrees(const geodesy::ProjectionConstants& k, Point& p) {
    geodesy::degrees_to_degrees_minutes(p.latitude, p.latitude_degrees, p.latitude_minutes);
    geodesy::degrees_to_degrees_minutes(p.longitude, p.longitude_degrees, p.longitude_minutes);
    geodesy::geographic_to_utm(k, p.latitude, p.longitude, p.zone, p.northing, p.easting);
}

void convert_from_minutes(const geodesy::ProjectionConstants& k, Point& p) {
    p.latitude = geodesy::degrees_minutes_to_degrees(p.latitude_degrees, p.latitude_minutes);
    p.longitude = geodesy::degrees_minutes_to_degrees(p.longitude_degrees, p.longitude_minutes);
    geodesy::geographic_to_utm(k, p.latitude, p.longitude, p.zone, p.northing, p.easting);
}

ShownAngle shown_latitude(std::int32_t degrees, float minutes) {
    return shown(degrees, minutes, 'N', 'S');
}

ShownAngle shown_longitude(std::int32_t degrees, float minutes) {
    return shown(degrees, minutes, 'W', 'E');
}

std::int32_t whole_metres(float metres) {
    constexpr float two_to_31 = 2147483648.0f;
    if (std::isnan(metres) || metres < -two_to_31) return std::numeric_limits<std::int32_t>::min();
    if (metres >= two_to_31) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(metres);  // truncates toward zero
}

void format_point_row(const Point& p, ShownAngle latitude, ShownAngle longitude,
                      textio::RowBuffer& row) {
    textio::format_result_row(p.zone, whole_metres(p.northing), whole_metres(p.easting),
                              latitude.degrees, latitude.minutes, latitude.letter,
                              longitude.degrees, longitude.minutes, longitude.letter, '\0', row);
}

void make_result_row(Point& p, textio::RowBuffer& row) {
    const ShownAngle latitude = shown_latitude(p.latitude_degrees, p.latitude_minutes);
    const ShownAngle longitude = shown_longitude(p.longitude_degrees, p.longitude_minutes);
    p.latitude_degrees = latitude.degrees;
    p.longitude_degrees = longitude.degrees;
    p.latitude_minutes = latitude.minutes;
    p.longitude_minutes = longitude.minutes;
    format_point_row(p, latitude, longitude, row);
}

}  // namespace points
