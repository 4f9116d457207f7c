// What each form of a typed point reads, once for every front end: the readings of the
// dialogues in their order, each with its prompt, the fields it fills (integer or real),
// the check that follows it with its range, and whether 999 there ends the dialogue.
// The screens, the reply files and the line reader all go by this table, and the
// messages of a failed check are made from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "points/point.hpp"

namespace points {

// The typed form of a point: F1, F2 or F3.
enum class Form { utm, degrees, minutes };

// The readings of the dialogues, each one prompt.
enum class Prompt {
    zone,
    northing,
    easting,
    latitude,           // decimal degrees
    longitude,
    latitude_minutes,   // whole degrees and decimal minutes
    longitude_minutes,
};

// The test a reading's checked value must pass. The values are 32-bit integers or floats,
// exact as doubles, so one comparison of doubles is the comparison of the stored value.
enum class Relation {
    none,
    within,   // low to high, both ends included
    below,    // under high, high itself excluded
    at_most,  // high or less, with no lower bound
};

struct Check {
    Relation relation = Relation::none;
    double low = 0;
    double high = 0;

    // Written as the dialogues compare, so that a NaN would pass as it passes there.
    constexpr bool passes(double v) const {
        switch (relation) {
            case Relation::none: return true;
            case Relation::within: return !(v > high || v < low);
            case Relation::below: return v < high;
            case Relation::at_most: return !(v > high);
        }
        return true;
    }
};

// One field of the point that a reading fills: exactly one of the two members is set.
struct Field {
    std::string_view name;  // as messages name it: "zone", "latitude degrees"
    std::int32_t Point::*integer = nullptr;
    float Point::*real = nullptr;

    constexpr bool is_integer() const { return integer != nullptr; }
};

// The angle a reading gives, for its hemisphere letters and conventions.
enum class Angle { none, latitude, longitude };

struct Reading {
    Prompt prompt;
    std::string_view prompt_text;  // as the screen writes it; the trailing blanks belong to it
    std::array<Field, 2> fields;
    std::size_t field_count;
    std::size_t checked;  // the field that the check and the 999 test read
    Check check;
    bool ends_on_999;  // 999 in the checked field ends the dialogue, before the check
    Angle angle;

    constexpr std::span<const Field> used_fields() const { return {fields.data(), field_count}; }
};

// The northing of the pole, the arc of 90 degrees: only northings below it are accepted.
inline constexpr float pole_northing = 9997887.0f;

namespace table {

inline constexpr Field zone{"zone", &Point::zone, nullptr};
inline constexpr Field northing{"northing", nullptr, &Point::northing};
inline constexpr Field easting{"easting", nullptr, &Point::easting};
inline constexpr Field latitude{"latitude", nullptr, &Point::latitude};
inline constexpr Field longitude{"longitude", nullptr, &Point::longitude};
inline constexpr Field latitude_degrees{"latitude degrees", &Point::latitude_degrees, nullptr};
inline constexpr Field latitude_minutes{"latitude minutes", nullptr, &Point::latitude_minutes};
inline constexpr Field longitude_degrees{"longitude degrees", &Point::longitude_degrees, nullptr};
inline constexpr Field longitude_minutes{"longitude minutes", nullptr, &Point::longitude_minutes};

// Zones 0 to 61, not 1 to 60; the northing has an upper bound only, the easting no test;
// longitudes are west positive, so any east one passes.
inline constexpr Reading utm_readings[] = {
    {Prompt::zone, "Enter U.T.M. zone number                   ", {zone}, 1, 0,
     {Relation::within, 0, 61}, true, Angle::none},
    {Prompt::northing, "Enter northing                             ", {northing}, 1, 0,
     {Relation::below, 0, pole_northing}, false, Angle::none},
    {Prompt::easting, "Enter easting                              ", {easting}, 1, 0,
     {}, false, Angle::none},
};
inline constexpr Reading degree_readings[] = {
    {Prompt::latitude, "Enter latitude N (deg)                   ", {latitude}, 1, 0,
     {Relation::within, -90, 90}, true, Angle::latitude},
    {Prompt::longitude, "Enter longitude W (deg)                  ", {longitude}, 1, 0,
     {Relation::at_most, 0, 180}, false, Angle::longitude},
};
// Only the whole degrees are tested, and 999 as either ends the dialogue.
inline constexpr Reading minute_readings[] = {
    {Prompt::latitude_minutes, "Enter latitude N (deg, decimal min.)                     ",
     {latitude_degrees, latitude_minutes}, 2, 0, {Relation::within, -90, 90}, true,
     Angle::latitude},
    {Prompt::longitude_minutes, "Enter longitude W (deg, decimal min.)                    ",
     {longitude_degrees, longitude_minutes}, 2, 0, {Relation::within, -180, 180}, true,
     Angle::longitude},
};

}  // namespace table

// One form's readings in the order of the dialogue; constant for a form known when
// compiling, so that a reader made for one form has the table in its code.
constexpr std::span<const Reading> readings_of(Form form) {
    switch (form) {
        case Form::utm: return table::utm_readings;
        case Form::degrees: return table::degree_readings;
        case Form::minutes: break;
    }
    return table::minute_readings;
}

// The values that a form reads, over all its readings.
std::size_t value_count(Form form);
// The reading of a prompt.
const Reading& reading_of(Prompt prompt);

// The value the reading's check and 999 test look at, as stored in the point.
inline double checked_value(const Reading& reading, const Point& p) {
    const Field& f = reading.fields[reading.checked];
    return f.is_integer() ? static_cast<double>(p.*f.integer) : static_cast<double>(p.*f.real);
}
inline bool accepted(const Reading& reading, const Point& p) {
    return reading.check.passes(checked_value(reading, p));
}
// Whether the value read ends the dialogue (compared as stored: 999 or 999.0 exactly).
inline bool ends_dialogue(const Reading& reading, const Point& p) {
    return reading.ends_on_999 && checked_value(reading, p) == 999.0;
}

// How geographic values are written outside the screens, in lines and records: the
// screens' own convention (north and west positive, latitude first) by default.
struct Convention {
    bool east = false;     // longitudes east positive
    bool lon_lat = false;  // the longitude before the latitude
};

// The most values that one form reads.
inline constexpr std::size_t most_values = 4;

}  // namespace points
