#include "points/fields.hpp"

namespace points {
namespace {

constexpr Field zone{"zone", &Point::zone, nullptr};
constexpr Field northing{"northing", nullptr, &Point::northing};
constexpr Field easting{"easting", nullptr, &Point::easting};
constexpr Field latitude{"latitude", nullptr, &Point::latitude};
constexpr Field longitude{"longitude", nullptr, &Point::longitude};
constexpr Field latitude_degrees{"latitude degrees", &Point::latitude_degrees, nullptr};
constexpr Field latitude_minutes{"latitude minutes", nullptr, &Point::latitude_minutes};
constexpr Field longitude_degrees{"longitude degrees", &Point::longitude_degrees, nullptr};
constexpr Field longitude_minutes{"longitude minutes", nullptr, &Point::longitude_minutes};

// Zones 0 to 61, not 1 to 60; the northing has an upper bound only, the easting no test;
// longitudes are west positive, so any east one passes.
constexpr Reading utm_readings[] = {
    {Prompt::zone, "Enter U.T.M. zone number                   ", {zone}, 1, 0,
     {Relation::within, 0, 61}, true, Angle::none},
    {Prompt::northing, "Enter northing                             ", {northing}, 1, 0,
     {Relation::below, 0, pole_northing}, false, Angle::none},
    {Prompt::easting, "Enter easting                              ", {easting}, 1, 0,
     {}, false, Angle::none},
};
constexpr Reading degree_readings[] = {
    {Prompt::latitude, "Enter latitude N (deg)                   ", {latitude}, 1, 0,
     {Relation::within, -90, 90}, true, Angle::latitude},
    {Prompt::longitude, "Enter longitude W (deg)                  ", {longitude}, 1, 0,
     {Relation::at_most, 0, 180}, false, Angle::longitude},
};
// Only the whole degrees are tested, and 999 as either ends the dialogue.
constexpr Reading minute_readings[] = {
    {Prompt::latitude_minutes, "Enter latitude N (deg, decimal min.)                     ",
     {latitude_degrees, latitude_minutes}, 2, 0, {Relation::within, -90, 90}, true,
     Angle::latitude},
    {Prompt::longitude_minutes, "Enter longitude W (deg, decimal min.)                    ",
     {longitude_degrees, longitude_minutes}, 2, 0, {Relation::within, -180, 180}, true,
     Angle::longitude},
};

}  // namespace

std::span<const Reading> readings_of(Form form) {
    switch (form) {
        case Form::utm: return utm_readings;
        case Form::degrees: return degree_readings;
        case Form::minutes: break;
    }
    return minute_readings;
}

const Reading& reading_of(Prompt prompt) {
    for (const Form form : {Form::utm, Form::degrees, Form::minutes}) {
        for (const Reading& r : readings_of(form)) {
            if (r.prompt == prompt) return r;
        }
    }
    return utm_readings[0];  // every prompt is in the table
}

double checked_value(const Reading& reading, const Point& p) {
    const Field& f = reading.fields[reading.checked];
    return f.is_integer() ? static_cast<double>(p.*f.integer) : static_cast<double>(p.*f.real);
}

}  // namespace points
