/*
 * Runs the menu loop on a headless machine with queued keys and checks the screen, the status and
 * the keys left over. The loop draws the menu, reads a key, and either starts a conversion and
 * comes back to a fresh menu, or returns 0. Keys, replies and environment have to be set before
 * run is called, because it does not come back until the loop ends. The screen stays in the
 * machine afterwards, so the tests read it once the loop has finished.
 */
#include "screens/menu.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/keys.hpp"
#include "support/headless_machine.hpp"

namespace {

namespace keys = platform::keys;

// The menu as the cells hold it, rows 0..24, trailing blanks cut.
constexpr const char* menu_screen = R"(





                     MAP COORDINATES CONVERSION ROUTINE




                      Press appropriate function key

           F1  - U.T.M. to latitude, longitude

           F2  - lat., long. to U.T.M. (input in decimal deg)

           F3  - lat., long. to U.T.M. (input in deg, decimal m)

           F4  - end run






)";

// Every attribute of a row in hex, so that two screens compare row by row.
std::string attribute_map(const testing_support::HeadlessMachine& h, int row) {
    std::ostringstream out;
    for (int column = 0; column < 80; ++column) {
        // The attribute is a byte type, which a stream would print as a character; the cast to int
        // makes it a number.
        out << std::hex << std::uppercase << int(h.attribute(row, column)) << ' ';
    }
    return out.str();
}

struct MenuRun : testing_support::HeadlessMachine {
    // The queued keys must include one that ends the loop, F4 in most tests here.
    int run() { return screens::run_menu_loop(machine); }
};

TEST(Menu, DrawsTheLayoutInColourAndLeavesTheCursorBehindTheLastDescription) {
    MenuRun h;
    h.backend.press(keys::function_key(4));
    EXPECT_EQ(h.run(), 0);
    // Drops the line break that opens the raw string, so that its first line is row 0 and the
    // title falls on row 5.
    EXPECT_EQ(h.trimmed_screen(), std::string(menu_screen).substr(1));
    struct Span {
        int row, first, last;
        std::uint8_t attribute;
    };
    // Columns are inclusive. The title's colour takes in one blank on either side of the text, 20
    // to 55, and the single cells at 19 and 56 show that it goes no further.
    const Span spans[] = {
        {5, 20, 55, 0x20},  {10, 22, 51, 0x4E}, {12, 10, 13, 0x30}, {12, 14, 45, 0x04},
        {14, 10, 13, 0x30}, {14, 14, 60, 0x04}, {16, 10, 13, 0x30}, {16, 14, 63, 0x04},
        {18, 10, 13, 0x30}, {18, 14, 25, 0x04}, {5, 19, 19, 0x07},  {5, 56, 56, 0x07},
        {18, 26, 79, 0x07}, {0, 0, 79, 0x07},   {24, 0, 79, 0x07},
    };
    for (const Span& s : spans) {
        for (int column = s.first; column <= s.last; ++column) {
            EXPECT_EQ(h.attribute(s.row, column), s.attribute) << s.row << "," << column;
        }
    }
    EXPECT_EQ(h.machine.read_cursor().row, 18);
    EXPECT_EQ(h.machine.read_cursor().column, 26);
}

TEST(Menu, EveryKeyButF1ToF3EndsTheRunWithStatusZero) {
    // The characters ; < and = have the codes 3Bh to 3Dh, which are also the scan codes of F1 to
    // F3. The menu must therefore compare the whole keystroke, not one byte of it.
    const std::uint16_t enders[] = {
        keys::function_key(4),       keys::escape,
        keys::enter,                 *keys::for_character('a'),
        *keys::for_character('7'),   keys::shift_function_key(1),
        keys::ctrl_function_key(2),  keys::alt_function_key(3),
        *keys::for_character(';'),   *keys::for_character('<'),  // characters 3Bh, 3Ch
        *keys::for_character('='),   keys::unknown,
        keys::keystroke(0x00, 0x3B),
    };
    for (std::uint16_t key : enders) {
        MenuRun h;
        h.backend.press(key);
        h.backend.press(keys::function_key(4));
        EXPECT_EQ(h.run(), 0) << std::hex << key;
        // The F4 queued behind the tested key must still be there: the loop ended on the first key
        // and did not go on to a second menu.
        EXPECT_EQ(h.backend.keys_left(), 1u) << std::hex << key;
        EXPECT_EQ(h.row_text(5, 20, 36), " MAP COORDINATES CONVERSION ROUTINE ") << std::hex << key;
    }
}

TEST(Menu, CtrlCAtTheMenuEndsTheRunWith130) {
    MenuRun h;
    h.backend.press(keys::ctrl_c);
    EXPECT_THROW(h.run(), platform::Exited);
    EXPECT_EQ(h.backend.exit_status(), 130);
}

TEST(Menu, MonochromeAttributesOutsideMode3UnlessTrqprg) {
    struct Case {
        std::uint8_t mode;
        std::vector<std::string> environment;
        std::uint8_t title, hint, label, description;
    };
    // Colour needs video mode 3 or the variable TRQPRG, whose name must be in capitals: in mode 7
    // TRQPRG=1 gives a 0x20 title, trqprg=1 leaves it at 0x70.
    const Case cases[] = {
        {3, {}, 0x20, 0x4E, 0x30, 0x04},
        {3, {"TRQPRG="}, 0x20, 0x4E, 0x30, 0x04},
        {7, {}, 0x70, 0x0F, 0x70, 0x07},
        {2, {}, 0x70, 0x0F, 0x70, 0x07},
        {7, {"TRQPRG=1"}, 0x20, 0x4E, 0x30, 0x04},
        {7, {"trqprg=1"}, 0x70, 0x0F, 0x70, 0x07},
    };
    for (const Case& c : cases) {
        MenuRun h;
        h.machine.set_video_mode(c.mode);
        h.backend.set_environment(c.environment);
        // Ends the U.T.M. dialogue at its first prompt, so that F1 leads straight back to the
        // menu.
        h.backend.feed_input("999\n");
        h.backend.press(keys::function_key(1));  // back to a cleared menu, decided again
        h.backend.press(keys::function_key(4));
        EXPECT_EQ(h.run(), 0);
        const std::string where = "mode " + std::to_string(c.mode) + " " +
                                  ::testing::PrintToString(c.environment);
        EXPECT_EQ(h.attribute(5, 20), c.title) << where;
        EXPECT_EQ(h.attribute(10, 22), c.hint) << where;
        EXPECT_EQ(h.attribute(12, 10), c.label) << where;
        EXPECT_EQ(h.attribute(18, 25), c.description) << where;
    }
}

TEST(Menu, TheSnowSwitchDrawsTheSameMenuThroughTheBios) {
    MenuRun plain;
    plain.backend.press(keys::function_key(4));
    plain.run();
    MenuRun snowy;
    snowy.backend.set_environment({"TRQSNO="});
    snowy.backend.press(keys::function_key(4));
    snowy.run();
    // Characters and attributes are compared separately, row by row, so a difference in either one
    // is reported with its row.
    for (int row = 0; row < 25; ++row) {
        EXPECT_EQ(snowy.row_text(row), plain.row_text(row)) << row;
        EXPECT_EQ(attribute_map(snowy, row), attribute_map(plain, row)) << row;
    }
}

}  // namespace
