/*
 * Paints the conversion screen and feeds its results table from the session. Drawing lays down the
 * frame, the table background and the texts; each later insertion scrolls the table and writes the
 * session's record into the row that opens. Both take their attributes from the session, which
 * starts with the colour values, and overwrite them with the monochrome ones when the flag is 1.
 * The screen has to be drawn before rows go in, because an insertion repaints only the table's
 * inside.
 */
#include "screens/conversion_screen.hpp"

#include <string_view>

#include "display/screen.hpp"

namespace screens {
namespace {

//                                         colour  monochrome
constexpr AttributePair frame              {0x04,   0x07};  // red / light grey on black
constexpr AttributePair grid_heading       {0x0E,   0x0F};  // yellow / white on black
constexpr AttributePair geographic_heading {0x0B,   0x0F};  // light cyan / white on black
constexpr AttributePair end_hint           {0x30,   0x70};  // black on cyan / on light grey
constexpr AttributePair table_fill         {0x13,   0x00};  // cyan on blue / black on black
constexpr AttributePair row_text           {0x1E,   0x07};  // yellow on blue / light grey
// Equal to table_fill, so a row opened by scrolling blends with the empty table; change the two
// together.
constexpr AttributePair vacated_fill       {0x13,   0x00};

// Code page 437 double-line box characters.
constexpr std::int16_t vertical = 186, horizontal = 205;
constexpr std::int16_t top_left = 201, top_right = 187, bottom_left = 200, bottom_right = 188;
constexpr std::int16_t left_junction = 204, right_junction = 185;

// The role is a pointer to member, not a value, so this constant table can follow attributes that
// are chosen at run time.
struct ScreenText {
    std::int16_t row, column;
    std::string_view text;
    Attribute FrameAttributes::*role;
};
constexpr ScreenText screen_texts[] = {
    {2, 14, "U.T.M.", &FrameAttributes::grid_heading},
    {2, 41, "Latitude              Longitude", &FrameAttributes::geographic_heading},
    {3, 6, "Zone    Northing   Easting", &FrameAttributes::grid_heading},
    {3, 40, "Deg    Min            Deg     Min ", &FrameAttributes::geographic_heading},
    {24, 30, "Enter 999 to end input", &FrameAttributes::end_hint},
};

void put(platform::Machine& m, std::int16_t row, std::int16_t column, std::int16_t character,
         std::int16_t count, Attribute attribute) {
    display::set_cursor(m, row, column);
    display::fill_chars(m, character, count, attribute);
}

}  // namespace

// The values are matched to the members by position, so their order must follow the declaration of
// FrameAttributes; the monochrome list below depends on it too.
FrameAttributes colour_frame_attributes() {
    return {frame.colour, grid_heading.colour, geographic_heading.colour, end_hint.colour,
            table_fill.colour};
}

RowAttributes colour_row_attributes() { return {row_text.colour, vacated_fill.colour}; }

void draw_conversion_screen(Session& s) {
    platform::Machine& m = s.machine;
    FrameAttributes& a = s.frame_attributes;
    if (s.monochrome_flag == 1) {
        a = {frame.monochrome, grid_heading.monochrome, geographic_heading.monochrome,
             end_hint.monochrome, table_fill.monochrome};
    }
    display::clear_screen(m);
    for (std::int16_t row = 2; row <= 21; ++row) put(m, row, 79, vertical, 1, a.frame);
    for (std::int16_t row = 2; row <= 21; ++row) put(m, row, 1, vertical, 1, a.frame);
    // The horizontals run through columns 1 to 79 and overwrite the sides at row 4, so the corners
    // and junctions have to be put afterwards.
    for (std::int16_t row : {1, 4, 22}) put(m, row, 1, horizontal, 79, a.frame);
    put(m, 1, 1, top_left, 1, a.frame);
    put(m, 1, 79, top_right, 1, a.frame);
    put(m, 22, 1, bottom_left, 1, a.frame);
    put(m, 22, 79, bottom_right, 1, a.frame);
    put(m, 4, 1, left_junction, 1, a.frame);
    put(m, 4, 79, right_junction, 1, a.frame);
    // A scroll by 0 lines blanks the whole window: rows 5 to 21, columns 2 to 78, just inside the
    // frame.
    display::scroll_window(m, 5, 2, 21, 78, 0, 6, a.table_fill);
    // The hint must stay last in the table: its 22 characters from column 30 leave the cursor at
    // column 52.
    for (const ScreenText& t : screen_texts) {
        display::set_cursor(m, t.row, t.column);
        display::write_text(m, s.snow_switch, a.*t.role, t.text);
    }
}

void insert_result_row(Session& s) {
    platform::Machine& m = s.machine;
    RowAttributes& a = s.row_attributes;
    if (s.monochrome_flag == 1) a = {row_text.monochrome, vacated_fill.monochrome};
    // Makes room before the write: the rows move down one, the one at row 21 is lost and row 5 is
    // left empty. The window stops short of the frame, so the sides stay in place.
    display::scroll_window(m, 5, 3, 21, 75, 1, 7, a.vacated_fill);
    // Formats from the signed parts and then drops their signs in the record, so it runs once for
    // each conversion.
    points::make_result_row(s.record, s.row_buffer);
    display::set_cursor(m, 5, 6);
    display::write_text(m, s.snow_switch, a.row_text,
                        std::string_view(s.row_buffer.data(), s.row_buffer.size()));
    display::set_cursor(m, 23, 1);
}

}  // namespace screens
