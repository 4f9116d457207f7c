// The records that live for the whole run, owned by the run loop.
#pragma once

#include <array>
#include <cstdint>

#include "geodesy/geodesy.hpp"
#include "platform/machine.hpp"
#include "points/point.hpp"
#include "screens/attributes.hpp"
#include "textio/machine_reader.hpp"
#include "textio/row_format.hpp"

namespace screens {

// The conversion in progress. Replies are stored here before they are range-tested.
struct ConversionRecord : points::Point {
    std::array<std::uint8_t, 12> unused{};  // no operation reads or writes them
};

// The conversion screen's attributes; the monochrome values replace them for good.
struct FrameAttributes {
    Attribute frame;
    Attribute grid_heading;
    Attribute geographic_heading;
    Attribute end_hint;
    Attribute table_fill;
};

struct RowAttributes {
    Attribute row_text;
    Attribute vacated_fill;
};

struct Session {
    explicit Session(platform::Machine& m);

    platform::Machine& machine;
    std::int16_t snow_switch = 0;     // snow flag of every write_text
    std::int32_t monochrome_flag = 0; // 1 once the monochrome attributes are chosen
    std::int32_t conversion_mode = 0; // 1 U.T.M. to geographic, 2 decimal degrees, 3 deg+min
    ConversionRecord record;
    mapconv::geodesy::ProjectionConstants constants;
    textio::MachineReader reader;
    FrameAttributes frame_attributes;
    RowAttributes row_attributes;
    Attribute utm_prompt_attribute;
    Attribute geographic_prompt_attribute;
    textio::RowBuffer row_buffer{};
};

}  // namespace screens
