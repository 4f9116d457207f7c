// The conversions over columns give every point exactly what the one-point steps give.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "points/point.hpp"

namespace {

// Comparing patterns tells -0.0 from 0.0 and lets a NaN match itself, neither of which == does.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Owns the nine columns behind a PointColumns, all created with length n.
struct Columns {
    explicit Columns(std::size_t n)
        : zones(n), latitude_degrees(n), longitude_degrees(n), northings(n), eastings(n),
          latitudes(n), longitudes(n), latitude_minutes(n), longitude_minutes(n) {}
    std::vector<std::int32_t> zones, latitude_degrees, longitude_degrees;
    std::vector<float> northings, eastings, latitudes, longitudes, latitude_minutes,
        longitude_minutes;

    points::PointColumns view() {
        // The values are matched to the fields by position, so this order must follow the
        // declaration of PointColumns. The view refers to the vectors, so take it after any
        // resize.
        return {zones, northings, eastings, latitudes, longitudes, latitude_degrees,
                longitude_degrees, latitude_minutes, longitude_minutes};
    }
    void set(std::size_t i, const points::Point& p) {
        zones[i] = p.zone;
        northings[i] = p.northing;
        eastings[i] = p.easting;
        latitudes[i] = p.latitude;
        longitudes[i] = p.longitude;
        latitude_degrees[i] = p.latitude_degrees;
        longitude_degrees[i] = p.longitude_degrees;
        latitude_minutes[i] = p.latitude_minutes;
        longitude_minutes[i] = p.longitude_minutes;
    }
    // Checks all nine columns, inputs included, so a column form that alters a field the point
    // step leaves alone fails as well.
    void expect_point(std::size_t i, const points::Point& p) const {
        EXPECT_EQ(zones[i], p.zone) << i;
        EXPECT_EQ(latitude_degrees[i], p.latitude_degrees) << i;
        EXPECT_EQ(longitude_degrees[i], p.longitude_degrees) << i;
        // Only the first entry names std::pair; the element type is deduced from it and the other
        // braces are converted to that type.
        for (const auto& [column, value] :
             {std::pair{northings[i], p.northing}, {eastings[i], p.easting},
              {latitudes[i], p.latitude}, {longitudes[i], p.longitude},
              {latitude_minutes[i], p.latitude_minutes}, {longitude_minutes[i], p.longitude_minutes}}) {
            EXPECT_EQ(bits(column), bits(value)) << i;
        }
    }
};

TEST(PointColumns, EveryFormGivesWhatThePointStepsGive) {
    mapconv::geodesy::ProjectionConstants k;
    mapconv::geodesy::set_projection_constants(k);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> latitude(-90, 90), longitude(-200, 180),
        northing(-1e7f, 9997886), easting(-1e6f, 2e6f), minutes(-75, 75);
    std::uniform_int_distribution<std::int32_t> zone(0, 61), whole_latitude(-90, 90),
        whole_longitude(-180, 180);
    constexpr std::size_t n = 2000;
    using Step = void (*)(const mapconv::geodesy::ProjectionConstants&, points::Point&);
    using ColumnStep = void (*)(const mapconv::geodesy::ProjectionConstants&, const points::PointColumns&);
    // Both sides of a pair carry the same name; the types Step and ColumnStep select the one-point
    // and the column overload.
    const std::pair<Step, ColumnStep> forms[] = {
        {points::convert_from_utm, points::convert_from_utm},
        {points::convert_from_degrees, points::convert_from_degrees},
        {points::convert_from_minutes, points::convert_from_minutes},
    };
    for (const auto& [step, column_step] : forms) {
        Columns c(n);
        std::vector<points::Point> expected(n);
        for (std::size_t i = 0; i < n; ++i) {
            points::Point& p = expected[i];
            // Values in braces are evaluated from left to right, so the draws follow the field
            // order. The generator is not reseeded between forms, so each form gets points of its
            // own.
            p = {zone(random), northing(random), easting(random), latitude(random),
                 longitude(random), whole_latitude(random), whole_longitude(random),
                 minutes(random), minutes(random)};
            // Must come before step, which changes p in place: the columns need the inputs, while
            // expected ends up with the results.
            c.set(i, p);
            step(k, p);
        }
        column_step(k, c.view());
        for (std::size_t i = 0; i < n; ++i) c.expect_point(i, expected[i]);
    }
}

TEST(PointColumns, ColumnsOfDifferentLengthsAreRefusedBeforeAnythingIsWritten) {
    mapconv::geodesy::ProjectionConstants k;
    mapconv::geodesy::set_projection_constants(k);
    Columns c(3);
    // One column of 2 against eight of 3 is enough to be refused.
    c.latitude_minutes.resize(2);
    // Known values, so that a conversion which wrote some rows before throwing would show in the
    // comparison below.
    c.latitudes = {1, 2, 3};
    EXPECT_THROW(points::convert_from_minutes(k, c.view()), std::invalid_argument);
    EXPECT_EQ(c.latitudes, (std::vector<float>{1, 2, 3}));
}

}  // namespace
