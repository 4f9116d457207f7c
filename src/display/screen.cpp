/*
 * Draws and clears text by asking the Machine for the cursor and screen size, then working out
 * cells or window corners from the answers. Text goes either into video memory or through the
 * BIOS, and both ways end by placing the cursor explicitly. Clearing is built from two primitives:
 * fill_chars() for part of a row and a scroll of 0 lines for whole rows. The partial clears depend
 * on those primitives leaving the cursor where it was.
 */
#include "display/screen.hpp"

namespace display {
namespace {

// Keeps the low 8 bits and does not clamp: -1 becomes 255 and 256 becomes 0.
std::uint8_t low_byte(std::int16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

void write_text_through_bios(Machine& m, std::uint8_t attribute, std::string_view text) {
    std::int16_t row = 0;
    std::int16_t column = 0;
    get_cursor(m, row, column);
    const std::int16_t start_column = column;
    for (char byte : text) {
        // Writing a character leaves the cursor in place, so it has to be set before each one;
        // without this the whole text would land in a single cell. A line feed is written like any
        // other byte here, unlike on the direct path.
        set_cursor(m, row, column);
        ++column;
        m.write_character(static_cast<std::uint8_t>(byte), attribute, 1);
    }
    set_cursor(m, row, static_cast<std::int16_t>(start_column + text.size()));
}

}  // namespace

void clear_screen(Machine& m) {
    const std::int16_t bottom = last_screen_row(m);
    const std::int16_t columns = screen_columns(m);
    // Scrolling by 0 lines blanks the whole window. Corners are inclusive, hence columns - 1: 79
    // on an 80-column screen.
    m.scroll_up(0, 0x07, 0, 0, low_byte(bottom), low_byte(static_cast<std::int16_t>(columns - 1)));
    m.set_cursor_position(0, 0);
}

void set_cursor(Machine& m, std::int16_t row, std::int16_t column) {
    m.set_cursor_position(low_byte(row), low_byte(column));
}

void get_cursor(Machine& m, std::int16_t& row, std::int16_t& column) {
    const platform::CursorState cursor = m.read_cursor();
    row = cursor.row;
    column = cursor.column;
}

void write_text(Machine& m, std::int16_t snow, std::int16_t attribute, std::string_view text) {
    // Without a NUL, find() returns npos and substr() keeps the whole text.
    text = text.substr(0, text.find('\0'));
    std::int16_t row = 0;
    std::int16_t column = 0;
    get_cursor(m, row, column);
    const std::int16_t mode = current_video_mode(m);
    if (snow == 1) {
        write_text_through_bios(m, low_byte(attribute), text);
        return;
    }
    // The direct path: words straight into the mode's video memory, no BIOS per character.
    const std::int16_t columns = screen_columns(m);
    // Cells are counted row by row, two bytes each, character then attribute: row 2, column 5 on
    // 80 columns is cell 165, at byte 330.
    std::size_t index = static_cast<std::size_t>(row) * columns + column;
    const auto memory = m.segment(mode == 7 ? platform::monochrome_segment : platform::colour_segment);
    // The usual text, inside memory and without a line feed, needs no test per character.
    if (2 * (index + text.size()) <= memory.size() && text.find('\n') == std::string_view::npos) {
        std::uint8_t* cells = memory.data() + 2 * index;
        for (std::size_t i = 0; i < text.size(); ++i) {
            cells[2 * i] = static_cast<std::uint8_t>(text[i]);
            cells[2 * i + 1] = low_byte(attribute);
        }
        set_cursor(m, row, static_cast<std::int16_t>(column + text.size()));
        return;
    }
    // A line feed takes no cell but stays in the length. "a\nb" at column 10 fills columns 10 and
    // 11, and the cursor ends at column 13.
    for (char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte == 0x0A) continue;  // dropped, though the cursor still counts it below
        // Both bytes of the cell must fit. Cells past the end of the segment are skipped while the
        // index goes on counting.
        if (2 * index + 1 < memory.size()) {
            memory[2 * index] = byte;
            memory[2 * index + 1] = low_byte(attribute);
        }
        ++index;
    }
    set_cursor(m, row, static_cast<std::int16_t>(column + text.size()));
}

void fill_chars(Machine& m, std::int16_t character, std::int16_t count, std::int16_t attribute) {
    m.write_character(low_byte(character), low_byte(attribute), static_cast<std::uint16_t>(count));
}

void scroll_window(Machine& m, std::int16_t top, std::int16_t left, std::int16_t bottom,
                   std::int16_t right, std::int16_t lines, std::int16_t direction,
                   std::int16_t attribute) {
    // The direction is the BIOS function number itself; only 06h and 07h scroll.
    switch (low_byte(direction)) {
        // The low byte alone selects the case, so a direction of 0x0106 also scrolls up.
        case 0x06:
            m.scroll_up(low_byte(lines), low_byte(attribute), low_byte(top), low_byte(left),
                        low_byte(bottom), low_byte(right));
            break;
        case 0x07:
            m.scroll_down(low_byte(lines), low_byte(attribute), low_byte(top), low_byte(left),
                          low_byte(bottom), low_byte(right));
            break;
        default: break;
    }
}

void clear_line(Machine& m) {
    std::int16_t row = 0;
    std::int16_t column = 0;
    get_cursor(m, row, column);
    const std::int16_t columns = screen_columns(m);
    set_cursor(m, row, 0);
    // One short of the width: the last column keeps its cell.
    fill_chars(m, 0x20, static_cast<std::int16_t>(columns - 1), 0x00);
}

std::int16_t current_video_mode(Machine& m) { return m.read_video_state().mode; }

std::int16_t screen_columns(Machine& m) { return m.read_video_state().columns; }

std::int16_t last_screen_row(Machine& m) { return m.font_bottom_row(24); }

void scroll_rows(Machine& m, std::int16_t top, std::int16_t bottom, std::int16_t lines) {
    scroll_window(m, top, 0, bottom, static_cast<std::int16_t>(screen_columns(m) - 1), lines, 6,
                  0x07);
}

void scroll_up(Machine& m, std::int16_t top, std::int16_t left, std::int16_t bottom,
               std::int16_t right, std::int16_t lines) {
    scroll_window(m, top, left, bottom, right, lines, 6, 0x07);
}

void clear_to_line_end(Machine& m) {
    std::int16_t row = 0;
    std::int16_t column = 0;
    get_cursor(m, row, column);
    const std::int16_t count = static_cast<std::int16_t>(screen_columns(m) - column - 1);
    // The guard matters because fill_chars() takes the count as unsigned 16 bits: -1 would become
    // 65535 copies. On 80 columns, column 10 gives 69 blanks, columns 10 to 78.
    if (count > 0) fill_chars(m, 0x20, count, 0x00);  // nothing to do at or past the last column
}

void clear_to_line_start(Machine& m) {
    std::int16_t row = 0;
    std::int16_t column = 0;
    get_cursor(m, row, column);
    set_cursor(m, row, 0);
    // The bound includes the cursor's own cell: from column 4, five spaces go out and the console
    // carries the cursor to column 5.
    for (int i = 0; i <= column; ++i) m.console_output(' ');
}

void clear_to_screen_end(Machine& m) {
    std::int16_t row = 0;
    std::int16_t column = 0;
    get_cursor(m, row, column);
    clear_to_line_end(m);
    // With the cursor in row 10 of 0..24 this blanks rows 11 to 24. In the last row there is
    // nothing below, and the window's top would lie under its bottom.
    if (row < last_screen_row(m)) scroll_rows(m, static_cast<std::int16_t>(row + 1), last_screen_row(m), 0);
}

void clear_to_screen_start(Machine& m) {
    std::int16_t row = 0;
    std::int16_t column = 0;
    get_cursor(m, row, column);
    // In row 0 there are no rows above; row - 1 would reach the BIOS as row 255.
    if (row > 0) scroll_rows(m, 0, static_cast<std::int16_t>(row - 1), 0);
    // Comes after the scroll and reads the cursor again, so the scroll must not have moved it.
    clear_to_line_start(m);
}

}  // namespace display
