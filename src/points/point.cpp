/*
 * Turns a point given in one form into the others and prepares its results row. The geodesy does
 * the arithmetic; the code here sets the order of the steps, with decimal latitude and longitude
 * as the pivot between the grid values and the degree/minute parts. The column overloads take the
 * same steps in place over spans, after a length check. For display, the signed parts become a
 * hemisphere letter and magnitudes, metres are cut to whole numbers, and the row formatter
 * receives the result.
 */
#include "points/point.hpp"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace points {
namespace {

// Takes the letter from the signs before they are dropped: 33 and 30.5 give the positive letter,
// -33 and -30.5 the negative one, both shown as 33 and 30.5. Mixed signs, a degree part of 0 or
// NaN minutes leave the blank.
ShownAngle shown(std::int32_t degrees, float minutes, char positive, char negative) {
    char letter = ' ';
    if (degrees > 0 && minutes >= 0.0f) letter = positive;
    if (degrees < 0 && minutes <= 0.0f) letter = negative;
    // A 32-bit negation leaves the most negative degrees as they are.
    const std::int32_t whole =
        degrees == std::numeric_limits<std::int32_t>::min() ? degrees : std::abs(degrees);
    return {whole, std::fabs(minutes), letter};
}

// The geodesy checks its own spans; these are the ones it does not see.
void require_one_length(const PointColumns& c) {
    // The column loops index these spans by the size of the latitudes without a bounds check, so a
    // shorter one would be overrun. Northings and eastings are left out because only the geodesy's
    // span calls touch them.
    const std::size_t n = c.zones.size();
    if (c.latitude_degrees.size() != n || c.longitude_degrees.size() != n ||
        c.latitude_minutes.size() != n || c.longitude_minutes.size() != n ||
        c.latitudes.size() != n || c.longitudes.size() != n) {
        throw std::invalid_argument("points: columns of different lengths");
    }
}

}  // namespace

void convert_from_utm(const mapconv::geodesy::ProjectionConstants& k, Point& p) {
    // Has to come first: the degree/minute parts are split from the latitude and longitude it
    // stores.
    mapconv::geodesy::utm_to_geographic(k, p.zone, p.northing, p.easting, p.latitude, p.longitude);
    mapconv::geodesy::degrees_to_degrees_minutes(p.latitude, p.latitude_degrees, p.latitude_minutes);
    mapconv::geodesy::degrees_to_degrees_minutes(p.longitude, p.longitude_degrees, p.longitude_minutes);
}

void convert_from_degrees(const mapconv::geodesy::ProjectionConstants& k, Point& p) {
    mapconv::geodesy::degrees_to_degrees_minutes(p.latitude, p.latitude_degrees, p.latitude_minutes);
    mapconv::geodesy::degrees_to_degrees_minutes(p.longitude, p.longitude_degrees, p.longitude_minutes);
    mapconv::geodesy::geographic_to_utm(k, p.latitude, p.longitude, p.zone, p.northing, p.easting);
}

void convert_from_minutes(const mapconv::geodesy::ProjectionConstants& k, Point& p) {
    // Both decimal angles are rebuilt before the projection, which reads them and not the parts;
    // otherwise it would project the values of an earlier conversion.
    p.latitude = mapconv::geodesy::degrees_minutes_to_degrees(p.latitude_degrees, p.latitude_minutes);
    p.longitude = mapconv::geodesy::degrees_minutes_to_degrees(p.longitude_degrees, p.longitude_minutes);
    mapconv::geodesy::geographic_to_utm(k, p.latitude, p.longitude, p.zone, p.northing, p.easting);
}

void convert_from_utm(const mapconv::geodesy::ProjectionConstants& k, const PointColumns& c) {
    // Stands before the first write, so a mismatch it finds throws with the columns untouched.
    require_one_length(c);
    mapconv::geodesy::utm_to_geographic(k, c.zones, c.northings, c.eastings, c.latitudes, c.longitudes);
    for (std::size_t i = 0; i < c.latitudes.size(); ++i) {
        mapconv::geodesy::degrees_to_degrees_minutes(c.latitudes[i], c.latitude_degrees[i],
                                            c.latitude_minutes[i]);
        mapconv::geodesy::degrees_to_degrees_minutes(c.longitudes[i], c.longitude_degrees[i],
                                            c.longitude_minutes[i]);
    }
}

void convert_from_degrees(const mapconv::geodesy::ProjectionConstants& k, const PointColumns& c) {
    require_one_length(c);
    for (std::size_t i = 0; i < c.latitudes.size(); ++i) {
        mapconv::geodesy::degrees_to_degrees_minutes(c.latitudes[i], c.latitude_degrees[i],
                                            c.latitude_minutes[i]);
        mapconv::geodesy::degrees_to_degrees_minutes(c.longitudes[i], c.longitude_degrees[i],
                                            c.longitude_minutes[i]);
    }
    mapconv::geodesy::geographic_to_utm(k, c.latitudes, c.longitudes, c.zones, c.northings, c.eastings);
}

void convert_from_minutes(const mapconv::geodesy::ProjectionConstants& k, const PointColumns& c) {
    require_one_length(c);
    for (std::size_t i = 0; i < c.latitudes.size(); ++i) {
        c.latitudes[i] =
            mapconv::geodesy::degrees_minutes_to_degrees(c.latitude_degrees[i], c.latitude_minutes[i]);
        c.longitudes[i] =
            mapconv::geodesy::degrees_minutes_to_degrees(c.longitude_degrees[i], c.longitude_minutes[i]);
    }
    // Needs the loop finished for every point, since it reads the decimal columns that the loop
    // fills.
    mapconv::geodesy::geographic_to_utm(k, c.latitudes, c.longitudes, c.zones, c.northings, c.eastings);
}

ShownAngle shown_latitude(std::int32_t degrees, float minutes) {
    return shown(degrees, minutes, 'N', 'S');
}

ShownAngle shown_longitude(std::int32_t degrees, float minutes) {
    // Longitude counts west as positive, so -2 degrees and -15 minutes show as 2, 15 and E.
    return shown(degrees, minutes, 'W', 'E');
}

std::int32_t whole_metres(float metres) {
    constexpr float two_to_31 = 2147483648.0f;
    // Casting NaN or an out-of-range float to an integer is undefined, so both are caught before
    // the cast. NaN needs its own test because it fails every comparison. Exactly -2^31 is a valid
    // result and passes through.
    if (std::isnan(metres) || metres < -two_to_31) return std::numeric_limits<std::int32_t>::min();
    // The bound is inclusive here because 2^31 itself does not fit, and the largest 32-bit integer
    // has no exact float: it would round up to 2^31.
    if (metres >= two_to_31) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(metres);  // truncates toward zero
}

// Takes the angles apart from the point, so a row can be formatted from a constant point whose own
// parts are still signed.
void format_point_row(const Point& p, ShownAngle latitude, ShownAngle longitude,
                      textio::RowBuffer& row) {
    textio::format_result_row(p.zone, whole_metres(p.northing), whole_metres(p.easting),
                              latitude.degrees, latitude.minutes, latitude.letter,
                              longitude.degrees, longitude.minutes, longitude.letter, '\0', row);
}

void make_result_row(Point& p, textio::RowBuffer& row) {
    // Both angles are taken before the parts are overwritten, because the letters depend on the
    // signs. A point at -33 degrees gives S and is left with 33, so a second call without a new
    // conversion would show N. The decimal latitude and longitude keep their signs.
    const ShownAngle latitude = shown_latitude(p.latitude_degrees, p.latitude_minutes);
    const ShownAngle longitude = shown_longitude(p.longitude_degrees, p.longitude_minutes);
    p.latitude_degrees = latitude.degrees;
    p.longitude_degrees = longitude.degrees;
    p.latitude_minutes = latitude.minutes;
    p.longitude_minutes = longitude.minutes;
    format_point_row(p, latitude, longitude, row);
}

}  // namespace points
