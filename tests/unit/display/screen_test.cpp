/*
 * Checks text output, clearing, scrolling and video state by calling the display functions on a
 * headless machine and reading its video memory back. Text output has two paths, direct to memory
 * or through the BIOS, chosen by the snow argument; several tests run both and expect the same
 * cells and cursor. Most tests first fill the screen with a known character and attribute, so that
 * a cell changed by mistake shows up. The cursor is state shared by the calls: writes start at it
 * and move it, while fills and scrolls leave it in place.
 */
#include "display/screen.hpp"

#include <gtest/gtest.h>

#include "support/headless_machine.hpp"

namespace {

using namespace display;
using platform::colour_segment;
using platform::monochrome_segment;

class ScreenTest : public ::testing::Test {
protected:
    testing_support::HeadlessMachine h;
    platform::Machine& m = h.machine;

    // Turns the two output parameters of get_cursor into a pair of ints, which compares directly
    // with std::make_pair(row, column).
    std::pair<int, int> cursor() {
        std::int16_t row = 0;
        std::int16_t column = 0;
        get_cursor(m, row, column);
        return {row, column};
    }
};

TEST_F(ScreenTest, WriteTextStoresWordsAtTheCellsByteOffsets) {
    set_cursor(m, 12, 10);
    write_text(m, 0, 0x30, " F1 ");
    // Cell index 970 = 12 * 80 + 10, byte offset 794h.
    EXPECT_EQ(h.word(colour_segment, 0x794), 0x3020);
    // The attribute is the high byte and the character the low one: 30h and 'F' (46h) make 3046h.
    // Cells are two bytes apart.
    EXPECT_EQ(h.word(colour_segment, 0x796), 0x3046);
    EXPECT_EQ(h.word(colour_segment, 0x798), 0x3031);
    EXPECT_EQ(h.word(colour_segment, 0x79A), 0x3020);
    EXPECT_EQ(cursor(), std::make_pair(12, 14));
    // No cursor call is needed in between: the first write left it at column 10 + 4 = 14, and the
    // dash lands at (970 + 4) * 2 = 79Ch.
    write_text(m, 0, 0x04, "-");
    EXPECT_EQ(h.word(colour_segment, 0x79C), 0x042D);
    EXPECT_EQ(cursor(), std::make_pair(12, 15));
}

TEST_F(ScreenTest, Mode7WritesToTheMonochromeSegmentOnly) {
    m.set_video_mode(7);
    for (std::int16_t snow : {0, 1}) {
        set_cursor(m, 12, 10);
        write_text(m, snow, 0x30, " F1 ");
        EXPECT_EQ(h.word(monochrome_segment, 0x796), 0x3046) << "snow " << snow;
        // 0720h is a blank in the normal attribute, the state of colour memory before any write,
        // so nothing leaked into it.
        EXPECT_EQ(h.word(colour_segment, 0x796), 0x0720) << "snow " << snow;
    }
}

TEST_F(ScreenTest, SnowFlagExactlyOneTakesTheBiosPath) {
    // A line feed tells the paths apart: the BIOS path shows it, the direct path drops it.
    struct Case {
        std::int16_t snow;
        const char* cells;
    };
    // The whole 16-bit value is compared with 1: 257 has a low byte of 1 and still takes the
    // direct path.
    for (const Case c : {Case{0, "ABC  "}, Case{2, "ABC  "}, Case{-1, "ABC  "},
                         Case{1, "AB\nC "}, Case{257, "ABC  "}}) {
        h.fill_screen(' ', 0x07);
        set_cursor(m, 2, 10);
        write_text(m, c.snow, 0x1E, "AB\nC");
        EXPECT_EQ(h.row_text(2, 10, 5), c.cells) << "snow " << c.snow;
        // Both paths move the cursor by the length of the text, 10 + 4 = 14, even though the
        // direct path stores just three characters after dropping the line feed.
        EXPECT_EQ(cursor(), std::make_pair(2, 14)) << "snow " << c.snow;
    }
}

TEST_F(ScreenTest, BothPathsStoreTheAttributesLowByteWhateverTheCharacter) {
    for (std::int16_t snow : {0, 1}) {
        set_cursor(m, 0, 0);
        // 1234h is cut to 34h. The text covers codes above 7Fh, and its literal is split because
        // 'a' is a hex digit and would extend \xFF.
        write_text(m, snow, 0x1234, "\xC4\xFF" "a");
        EXPECT_EQ(h.word(colour_segment, 0), 0x34C4) << "snow " << snow;
        EXPECT_EQ(h.word(colour_segment, 2), 0x34FF) << "snow " << snow;
        EXPECT_EQ(h.word(colour_segment, 4), 0x3461) << "snow " << snow;
    }
}

TEST_F(ScreenTest, TextPastTheRowEndWrapsIntoTheNextRowAndLeavesTheCursorBeyond) {
    for (std::int16_t snow : {0, 1}) {
        h.fill_screen('.', 0x07);
        set_cursor(m, 3, 78);
        write_text(m, snow, 0x07, "12345");
        EXPECT_EQ(h.row_text(3, 78, 2), "12") << "snow " << snow;
        EXPECT_EQ(h.row_text(4, 0, 4), "345.") << "snow " << snow;
        // Cells follow each other in memory, so the text runs on from cell 319 to 320, the start
        // of row 4. The cursor column is not wrapped: 78 + 5 = 83, with the row still 3.
        EXPECT_EQ(cursor(), std::make_pair(3, 83)) << "snow " << snow;
    }
}

// Cell 16380 is the last but three of the 32 KiB: the direct path keeps what fits, with or
// without a line feed in the text.
TEST_F(ScreenTest, TextRunningPastTheEndOfVideoMemoryKeepsWhatFits) {
    for (const std::string_view text : {"abcdefg", "ab\ncdefg"}) {
        SCOPED_TRACE(text);
        // Row 204 is far below the visible screen; set_cursor does not clamp it, which lets the
        // test reach 204 * 80 + 60 = 16380. Memory holds 32768 / 2 = 16384 cells, so four
        // characters fit.
        set_cursor(m, 204, 60);
        write_text(m, 0, 0x1E, text);
        const auto memory = m.segment(platform::colour_segment);
        // The last eight bytes are those four cells, as character and attribute pairs. The dropped
        // line feed uses no cell, so both texts end in a, b, c, d.
        const std::string_view kept(reinterpret_cast<const char*>(memory.data()) + platform::segment_bytes - 8, 8);
        EXPECT_EQ(kept, std::string_view("a\x1e" "b\x1e" "c\x1e" "d\x1e", 8));
        // The cursor moves by the full length, including characters that did not fit: 67 for the
        // first text and 68 for the second.
        EXPECT_EQ(cursor(), std::make_pair(204, static_cast<int>(60 + text.size())));
        // What lies beyond the memory in the machine is untouched.
        EXPECT_EQ(m.read_video_state().mode, 3);
        EXPECT_EQ(m.read_video_state().columns, 80);
    }
}

TEST_F(ScreenTest, EmptyTextStoresNothingAndKeepsTheCursor) {
    h.fill_screen('.', 0x07);
    set_cursor(m, 7, 9);
    write_text(m, 0, 0x1E, "");
    // The view is four characters long but begins with a NUL, so the abc behind it must not
    // appear.
    write_text(m, 1, 0x1E, std::string_view("\0abc", 4));  // the text ends at its NUL
    EXPECT_EQ(h.row_text(7), std::string(80, '.'));
    EXPECT_EQ(h.attribute(7, 9), 0x07);
    EXPECT_EQ(cursor(), std::make_pair(7, 9));
}

TEST_F(ScreenTest, FillCharsCoversTheCountAndLeavesTheCursor) {
    h.fill_screen('.', 0x07);
    set_cursor(m, 1, 1);
    // 79 cells from column 1 end exactly at column 79; one more would spill into row 2, which is
    // checked below.
    fill_chars(m, 0xCD, 79, 0x04);
    EXPECT_EQ(h.row_text(1, 0, 1), ".");
    EXPECT_EQ(h.row_text(1, 1, 79), std::string(79, '\xCD'));
    EXPECT_EQ(h.attribute(1, 79), 0x04);
    EXPECT_EQ(h.row_text(2, 0, 1), ".");
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

TEST_F(ScreenTest, ClearLineBlanksSeventyNineColumnsInAttributeZero) {
    h.fill_screen('x', 0x1E);
    set_cursor(m, 23, 5);
    // Works on the cursor's row whatever its column, and moves the cursor to column 0. Column 79
    // is left alone, so callers cannot count on a fully blank row.
    clear_line(m);
    EXPECT_EQ(h.row_text(23, 0, 79), std::string(79, ' '));
    for (int column = 0; column < 79; ++column) ASSERT_EQ(h.attribute(23, column), 0x00);
    EXPECT_EQ(h.row_text(23, 79, 1), "x");
    EXPECT_EQ(h.attribute(23, 79), 0x1E);
    EXPECT_EQ(h.row_text(22), std::string(80, 'x'));
    EXPECT_EQ(cursor(), std::make_pair(23, 0));
}

TEST_F(ScreenTest, ClearScreenBlanksTheRowsTheBiosReports) {
    struct Case {
        int rows;
        bool font_function;
        int blanked;
    };
    // Without the font function the row count falls back to 25, so on a 43-row screen rows 25 to
    // 42 keep their x.
    for (const Case c : {Case{25, true, 25}, Case{43, true, 43}, Case{43, false, 25}}) {
        m.set_rows(c.rows);
        m.set_font_information_available(c.font_function);
        // Fills as many rows as the case has, placing the cursor for each, since writing a run of
        // characters does not advance it.
        for (int row = 0; row < c.rows; ++row) {
            m.set_cursor_position(static_cast<std::uint8_t>(row), 0);
            m.write_character('x', 0x1E, 80);
        }
        clear_screen(m);
        for (int row = 0; row < c.rows; ++row) {
            const bool blank = row < c.blanked;
            EXPECT_EQ(h.row_text(row), std::string(80, blank ? ' ' : 'x')) << "row " << row;
            EXPECT_EQ(h.attribute(row, 40), blank ? 0x07 : 0x1E) << "row " << row;
        }
        EXPECT_EQ(cursor(), std::make_pair(0, 0));
    }
}

TEST_F(ScreenTest, ScrollDownMovesTheWindowOnlyAndFillsItsTopRow) {
    // A different letter in each row, 'A' for row 0 up to 'Y' for row 24, shows which row a line
    // came from after a scroll.
    for (int row = 0; row < 25; ++row) {
        m.set_cursor_position(static_cast<std::uint8_t>(row), 0);
        m.write_character(static_cast<std::uint8_t>('A' + row), 0x07, 80);
    }
    set_cursor(m, 23, 1);
    // The arguments are top, left, bottom, right, lines, direction and attribute, with both
    // corners inclusive: columns 3 to 75 are 73 wide. Direction 7 moves down, 6 up.
    scroll_window(m, 5, 3, 21, 75, 1, 7, 0x13);
    EXPECT_EQ(h.row_text(5, 3, 73), std::string(73, ' '));
    EXPECT_EQ(h.attribute(5, 3), 0x13);
    EXPECT_EQ(h.attribute(5, 75), 0x13);
    for (int row = 6; row <= 21; ++row) {
        // Row 6 now shows the 'F' of row 5, and so on; the old row 21 is pushed out and lost.
        EXPECT_EQ(h.row_text(row, 3, 73), std::string(73, static_cast<char>('A' + row - 1)));
    }
    for (int row = 0; row < 25; ++row) {  // outside the window nothing moves
        const std::string own(1, static_cast<char>('A' + row));
        EXPECT_EQ(h.row_text(row, 0, 3), own + own + own) << "row " << row;
        EXPECT_EQ(h.row_text(row, 76, 4), own + own + own + own) << "row " << row;
    }
    EXPECT_EQ(h.row_text(22, 3, 73), std::string(73, 'W'));
    EXPECT_EQ(cursor(), std::make_pair(23, 1));
}

TEST_F(ScreenTest, ScrollUpMovesRowsUpwardAndZeroLinesBlanksTheWindow) {
    for (int row = 0; row < 25; ++row) {
        m.set_cursor_position(static_cast<std::uint8_t>(row), 0);
        m.write_character(static_cast<std::uint8_t>('A' + row), 0x07, 80);
    }
    scroll_window(m, 2, 10, 4, 12, 1, 6, 0x4E);
    // Reads one column beyond the window on both sides: the outer C is the row's own letter, the
    // three D's came up from row 3.
    EXPECT_EQ(h.row_text(2, 9, 5), "CDDDC");
    EXPECT_EQ(h.row_text(3, 9, 5), "DEEED");
    EXPECT_EQ(h.row_text(4, 9, 5), "E   E");
    EXPECT_EQ(h.attribute(4, 11), 0x4E);

    // Zero lines means blank the whole window, not leave it as it is. Rows 5 to 21 still hold
    // their own letters, as the first scroll ended at row 4.
    scroll_window(m, 5, 2, 21, 78, 0, 6, 0x13);
    for (int row = 5; row <= 21; ++row) {
        EXPECT_EQ(h.row_text(row, 1, 79), std::string(1, static_cast<char>('A' + row)) +
                                              std::string(77, ' ') +
                                              std::string(1, static_cast<char>('A' + row)));
        EXPECT_EQ(h.attribute(row, 2), 0x13);
    }
    EXPECT_EQ(h.row_text(22, 2, 1), "W");
}

// Several lines at once, either way, on the colour and the 40-column screens: each row of
// the window shows the row `lines` away from it, or blanks where that row lies outside.
TEST_F(ScreenTest, ScrollBySeveralLinesKeepsEveryRowInOrder) {
    struct Case {
        std::uint8_t mode;
        int top, left, bottom, right, lines, direction;
    };
    // Scrolling 24 lines in a 25-row window leaves a single row of old text. The last two windows
    // reach past the edges of a 40-column screen, so their limits are clamped.
    const Case cases[] = {
        {3, 2, 10, 9, 12, 3, 6}, {3, 2, 10, 9, 12, 3, 7}, {3, 0, 0, 24, 79, 24, 6},
        {3, 0, 0, 24, 79, 24, 7}, {1, 4, 30, 30, 255, 5, 6}, {1, 4, 30, 30, 255, 5, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " window (" << c.top << ", "
                                        << c.left << ")-(" << c.bottom << ", " << c.right << ") lines "
                                        << c.lines << " direction " << c.direction);
        m.set_video_mode(c.mode);
        const int columns = m.read_video_state().columns;
        for (int row = 0; row < 25; ++row) {
            m.set_cursor_position(static_cast<std::uint8_t>(row), 0);
            m.write_character(static_cast<std::uint8_t>('A' + row), 0x07, static_cast<std::uint16_t>(columns));
        }
        scroll_window(m, c.top, c.left, c.bottom, c.right, c.lines, c.direction, 0x4E);
        // The expectation repeats the clamping of the scroll: bottom 30 becomes 24 and right 255
        // becomes 39 on the 40-column screen.
        const int bottom = std::min(c.bottom, 24);
        const int right = std::min(c.right, columns - 1);
        const int width = right - c.left + 1;
        for (int row = 0; row < 25; ++row) {
            std::string expected = std::string(1, static_cast<char>('A' + row));
            if (row >= c.top && row <= bottom) {
                // Scrolling rows 2 to 9 up by 3, row 6 takes 'J' from row 9, while row 7 would
                // need row 10, outside the window, and goes blank.
                const int source = c.direction == 6 ? row + c.lines : row - c.lines;
                expected = source >= c.top && source <= bottom ? std::string(1, static_cast<char>('A' + source)) : " ";
                // Rows that moved bring their attribute 07h along; the fill attribute goes to the
                // blanked rows alone.
                EXPECT_EQ(h.attribute(row, right), expected == " " ? 0x4E : 0x07) << "row " << row;
            }
            EXPECT_EQ(h.row_text(row, c.left, width), std::string(static_cast<std::size_t>(width), expected[0]))
                << "row " << row;
            const std::string own(1, static_cast<char>('A' + row));
            // The neighbouring columns are checked where they exist; a window touching the
            // screen's edge has none on that side.
            if (c.left > 0) {
                EXPECT_EQ(h.row_text(row, c.left - 1, 1), own) << "row " << row;
            }
            if (right + 1 < columns) {
                EXPECT_EQ(h.row_text(row, right + 1, 1), own) << "row " << row;
            }
        }
    }
}

TEST_F(ScreenTest, OddScrollArgumentsDoWhatTheBiosWould) {
    h.fill_screen('x', 0x07);
    scroll_window(m, 3, 0, 5, 79, 1, 8, 0x13);  // not a scroll function
    scroll_window(m, 9, 0, 8, 79, 1, 6, 0x13);  // bottom above top
    scroll_window(m, 3, 50, 5, 40, 1, 7, 0x13);  // right of the right edge
    // None of the three calls above may change a cell: an unknown direction or an inverted window
    // is ignored, not swapped or corrected.
    for (int row = 0; row < 25; ++row) EXPECT_EQ(h.row_text(row), std::string(80, 'x'));
    // The window becomes rows 10 to 24 and columns 70 to 79. Its 15 rows are fewer than the 50
    // lines asked for, so nothing of the old text remains.
    scroll_window(m, 10, 70, 200, 255, 50, 7, 0x13);  // clamped to the screen, all blanked
    EXPECT_EQ(h.row_text(24, 70, 10), std::string(10, ' '));
    EXPECT_EQ(h.row_text(10, 69, 1), "x");
    EXPECT_EQ(h.row_text(9, 70, 10), std::string(10, 'x'));
}

TEST_F(ScreenTest, ScrollRowsAndTheClearFamily) {
    h.fill_screen('x', 0x1E);
    set_cursor(m, 10, 20);
    clear_to_line_end(m);  // to the last column but one
    // Columns 20 to 78 are 59 blanks, and the x on each side shows that the clear starts at the
    // cursor and spares column 79.
    EXPECT_EQ(h.row_text(10, 19, 61), "x" + std::string(59, ' ') + "x");
    EXPECT_EQ(h.attribute(10, 20), 0x00);
    EXPECT_EQ(cursor(), std::make_pair(10, 20));

    h.fill_screen('x', 0x1E);
    set_cursor(m, 10, 20);
    // The cursor's own cell is included, so 21 cells go blank. Printing them moves the cursor on
    // to column 21, unlike clear_to_line_end, which keeps it.
    clear_to_line_start(m);  // through the console: cells keep their attribute
    EXPECT_EQ(h.row_text(10, 0, 22), std::string(21, ' ') + "x");
    EXPECT_EQ(h.attribute(10, 5), 0x1E);
    EXPECT_EQ(cursor(), std::make_pair(10, 21));

    h.fill_screen('x', 0x1E);
    set_cursor(m, 10, 20);
    clear_to_screen_end(m);
    EXPECT_EQ(h.row_text(9), std::string(80, 'x'));
    EXPECT_EQ(h.row_text(11), std::string(80, ' '));
    EXPECT_EQ(h.row_text(24), std::string(80, ' '));
    // The whole rows below get the normal attribute 07h, whereas clear_to_line_end leaves 00h.
    EXPECT_EQ(h.attribute(24, 0), 0x07);

    h.fill_screen('x', 0x1E);
    set_cursor(m, 10, 20);
    clear_to_screen_start(m);
    EXPECT_EQ(h.row_text(9), std::string(80, ' '));
    EXPECT_EQ(h.row_text(0), std::string(80, ' '));
    EXPECT_EQ(h.row_text(11), std::string(80, 'x'));
    EXPECT_EQ(cursor(), std::make_pair(10, 21));
}

// No whole rows lie above row 0, so the blanking must stop at columns 0 to 3 instead of reaching
// the rest of the screen.
TEST_F(ScreenTest, ClearToScreenStartInTheTopRowLeavesTheRowsBelow) {
    h.fill_screen('x', 0x1E);
    set_cursor(m, 0, 3);
    clear_to_screen_start(m);
    EXPECT_EQ(h.row_text(0, 0, 5), "    x");
    EXPECT_EQ(h.row_text(1), std::string(80, 'x'));
    EXPECT_EQ(h.row_text(24), std::string(80, 'x'));
}

TEST_F(ScreenTest, VideoStateComesFromTheMachineEachTime) {
    EXPECT_EQ(current_video_mode(m), 3);
    EXPECT_EQ(screen_columns(m), 80);
    EXPECT_EQ(last_screen_row(m), 24);
    // The mode is changed on the machine directly, not through the display functions, so a value
    // remembered from the calls above would show as a stale 3 or 80.
    m.set_video_mode(1);
    EXPECT_EQ(current_video_mode(m), 1);
    EXPECT_EQ(screen_columns(m), 40);
    m.set_rows(43);
    EXPECT_EQ(last_screen_row(m), 42);
    m.set_font_information_available(false);
    // The machine still has 43 rows, but without the font function the last row is taken to be 24.
    EXPECT_EQ(last_screen_row(m), 24);
}

}  // namespace
