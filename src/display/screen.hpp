// Text screen services on display page 0. No state: every call asks the machine afresh.
// Arguments reach the display as 8-bit values (only their low byte counts), apart from
// the repeat count of fill_chars, which is used in full.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine.hpp"

namespace display {

using platform::Machine;

// Blanks rows 0..last_screen_row() in attribute 07h and homes the cursor.
void clear_screen(Machine& m);
void set_cursor(Machine& m, std::int16_t row, std::int16_t column);
void get_cursor(Machine& m, std::int16_t& row, std::int16_t& column);
// Writes text up to its first NUL at the cursor in the attribute's low byte; the cursor
// ends at (row, column + length). Snow flag exactly 1 goes through the BIOS a character
// at a time, any other value stores the words straight into video memory.
void write_text(Machine& m, std::int16_t snow, std::int16_t attribute, std::string_view text);
// count copies of the character from the cursor on, into the rows below; cursor stays.
void fill_chars(Machine& m, std::int16_t character, std::int16_t count, std::int16_t attribute);
// Window corners included; direction 6 up, 7 down, any other does nothing; lines 0 blanks.
void scroll_window(Machine& m, std::int16_t top, std::int16_t left, std::int16_t bottom,
                   std::int16_t right, std::int16_t lines, std::int16_t direction,
                   std::int16_t attribute);
// Blanks columns 0..columns-2 of the cursor's row in attribute 00h; cursor to (row, 0).
void clear_line(Machine& m);
std::int16_t current_video_mode(Machine& m);
std::int16_t screen_columns(Machine& m);
std::int16_t last_screen_row(Machine& m);  // 24 when the BIOS lacks the font function

// ---- the rest of the layer, which the conversion program does not call ----

// Rows top..bottom at full width move up by lines (0 blanks them), fill 07h.
void scroll_rows(Machine& m, std::int16_t top, std::int16_t bottom, std::int16_t lines);
void scroll_up(Machine& m, std::int16_t top, std::int16_t left, std::int16_t bottom,
               std::int16_t right, std::int16_t lines);
// From the cursor to the last column but one, blanks in 00h; cursor stays.
void clear_to_line_end(Machine& m);
// Column 0 to the cursor, through the console; cursor ends at (row, column + 1).
void clear_to_line_start(Machine& m);
void clear_to_screen_end(Machine& m);
void clear_to_screen_start(Machine& m);

}  // namespace display
