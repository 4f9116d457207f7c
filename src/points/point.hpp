// One conversion as every front end computes it: the values of a point, the steps from
// the typed form to both forms, and what a results row shows of it.
#pragma once

#include <cstdint>
#include <span>

#include "geodesy/geodesy.hpp"
#include "textio/row_format.hpp"

namespace points {

// Both forms of one point. Degree and minute parts carry the angle's sign.
struct Point {
    std::int32_t zone = 0;
    float northing = 0;   // metres from the equator, negative in the south
    float easting = 0;    // metres, 500000 on the central meridian
    float latitude = 0;   // degrees, north positive
    float longitude = 0;  // degrees, west positive, not brought into +-180
    std::int32_t latitude_degrees = 0;
    std::int32_t longitude_degrees = 0;
    float latitude_minutes = 0;
    float longitude_minutes = 0;
};

// From zone, northing and easting: latitude and longitude, then their degree/minute parts.
void convert_from_utm(const mapconv::geodesy::ProjectionConstants& k, Point& p);
// From decimal latitude and longitude: their degree/minute parts, then the U.T.M. values.
void convert_from_degrees(const mapconv::geodesy::ProjectionConstants& k, Point& p);
// From whole degrees and minutes: decimal latitude and longitude, then the U.T.M. values.
void convert_from_minutes(const mapconv::geodesy::ProjectionConstants& k, Point& p);

// Many points as columns, element i of every span being point i; all of one length.
struct PointColumns {
    std::span<std::int32_t> zones;
    std::span<float> northings, eastings, latitudes, longitudes;
    std::span<std::int32_t> latitude_degrees, longitude_degrees;
    std::span<float> latitude_minutes, longitude_minutes;
};

// The same three steps over columns: every element comes out as the single-point step
// gives it. The geodesy runs over whole spans, where it is fastest.
void convert_from_utm(const mapconv::geodesy::ProjectionConstants& k, const PointColumns& c);
void convert_from_degrees(const mapconv::geodesy::ProjectionConstants& k, const PointColumns& c);
void convert_from_minutes(const mapconv::geodesy::ProjectionConstants& k, const PointColumns& c);

// An angle as a results row shows it: the hemisphere letter from the signs as computed
// (blank when degrees and minutes disagree or both are 0), then both parts non-negative.
struct ShownAngle {
    std::int32_t degrees;  // the most negative value stays as it is, as its negation does
    float minutes;
    char letter;
};
ShownAngle shown_latitude(std::int32_t degrees, float minutes);   // N or S
ShownAngle shown_longitude(std::int32_t degrees, float minutes);  // W or E

// A northing or easting in whole metres, truncated toward zero. Values beyond the 32-bit
// range, and NaN, come out as the range's ends, which no results field is wide enough for.
std::int32_t whole_metres(float metres);

// The results row of a point with its shown angles, terminator '\0' at column 68.
void format_point_row(const Point& p, ShownAngle latitude, ShownAngle longitude,
                      textio::RowBuffer& row);

// The row that the results table shows of a point; as the table does, it leaves the
// point's degree and minute parts as the row shows them, non-negative.
void make_result_row(Point& p, textio::RowBuffer& row);

}  // namespace points
