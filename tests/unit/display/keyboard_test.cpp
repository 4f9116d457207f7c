/*
 * Checks keyboard input, environment switches, clock output and video mode calls against a
 * headless machine. A test feeds the backend with key presses, environment strings or a clock
 * value, calls the display function on the machine, then reads the result from the return value,
 * the screen cells or what the backend recorded. The fixture is built anew for each test, but the
 * cases of one loop share a machine, so they set their own input before each call.
 */
#include "display/keyboard.hpp"

#include <gtest/gtest.h>

#include "display/screen.hpp"
#include "platform/keys.hpp"
#include "support/headless_machine.hpp"

namespace {

using namespace display;
namespace keys = platform::keys;

class KeyboardTest : public ::testing::Test {
protected:
    testing_support::HeadlessMachine h;
    // Bound to the machine inside h, so h has to be declared first.
    platform::Machine& m = h.machine;
};

TEST_F(KeyboardTest, ScanCodesComeInTheOrderStruckWithoutTheCharacter) {
    struct Case {
        std::uint16_t key;
        std::int16_t scan;
    };
    const Case cases[] = {
        {keys::function_key(1), 0x3B},       {keys::function_key(2), 0x3C},
        {keys::function_key(3), 0x3D},       {keys::function_key(4), 0x3E},
        {keys::shift_function_key(1), 0x54}, {keys::ctrl_function_key(1), 0x5E},
        {keys::alt_function_key(1), 0x68},   {keys::function_key(12), 0x86},
        {*keys::for_character('a'), 0x1E},   {*keys::for_character('A'), 0x1E},
        {*keys::for_character(';'), 0x27},   {*keys::for_character('<'), 0x33},
        {*keys::for_character('='), 0x0D},   {keys::escape, 0x01},
    };
    // The keys are all queued before the first read, which proves the order as well as the codes.
    // Upper and lower case of a letter share one scan code, as 'a' and 'A' show with 1Eh.
    for (const Case& c : cases) h.backend.press(c.key);
    for (const Case& c : cases) EXPECT_EQ(read_scan_code(m), c.scan) << std::hex << c.key;
    // With the queue empty the read throws instead of waiting, so a test that presses too few keys
    // fails rather than hangs.
    EXPECT_THROW(read_scan_code(m), platform::KeysExhausted);
}

TEST_F(KeyboardTest, CtrlCEndsTheRunWithStatus130) {
    h.backend.press(keys::ctrl_c);
    // The exit arrives as an exception, so the test process survives to check the status. 130 is
    // the shell convention of 128 plus interrupt signal 2.
    EXPECT_THROW(read_scan_code(m), platform::Exited);
    EXPECT_EQ(h.backend.exit_status(), 130);
}

TEST_F(KeyboardTest, BeepRingsAndLeavesScreenAndCursor) {
    h.fill_screen('x', 0x1E);
    set_cursor(m, 23, 35);
    const std::string before = m.screen_text();
    beep(m);
    EXPECT_EQ(h.backend.bells(), 1);
    EXPECT_EQ(m.screen_text(), before);
    EXPECT_EQ(h.attribute(23, 35), 0x1E);
    EXPECT_EQ(m.read_cursor().row, 23);
    EXPECT_EQ(m.read_cursor().column, 35);
}

TEST_F(KeyboardTest, SwitchesNeedTheExactNameFollowedByAnEqualsSign) {
    struct Case {
        std::vector<std::string> environment;
        std::int16_t prg, sno;
    };
    // The value is ignored, so an empty one still turns the switch on. Case matters, and a longer
    // name that contains the right one does not count.
    const Case cases[] = {
        {{}, 0, 0},
        {{"TRQSNO="}, 0, 1},
        {{"TRQPRG=1", "TRQSNO=anything"}, 1, 1},
        {{"trqsno=1", "Trqprg=1"}, 0, 0},
        {{"TRQSNOW=1", "TRQPRGX="}, 0, 0},
        {{"TRQSNO", "TRQPRG"}, 0, 0},
        {{"XTRQSNO=1", "PATH=/bin"}, 0, 0},
    };
    for (const Case& c : cases) {
        // This replaces the previous environment: the lower-case names expect 0 right after a case
        // that had both switches on.
        h.backend.set_environment(c.environment);
        EXPECT_EQ(prg_switch(m), c.prg) << ::testing::PrintToString(c.environment);
        EXPECT_EQ(sno_switch(m), c.sno) << ::testing::PrintToString(c.environment);
    }
}

TEST_F(KeyboardTest, DisplayCodeReadsTwoCharactersAsDigits) {
    struct Case {
        std::vector<std::string> environment;
        std::int16_t code;
    };
    // The first digit counts tens when a second follows: 12 gives 1 * 10 + 2, and a third
    // character is ignored. A lone 5 stays 5, and of two entries the first wins.
    const Case cases[] = {
        {{"TRQDSP=07"}, 7}, {{"TRQDSP=12"}, 12}, {{"TRQDSP=123"}, 12}, {{}, 0},
        {{"TRQDSP="}, 0},   {{"TRQDSP=5"}, 5},   {{"TRQDSP=1A"}, 27},  // unchecked: 'A' - '0' = 17
        {{"TRQDSP=07", "TRQDSP=99"}, 7},
    };
    for (const Case& c : cases) {
        h.backend.set_environment(c.environment);
        EXPECT_EQ(dsp_code(m), c.code) << ::testing::PrintToString(c.environment);
    }
}

TEST_F(KeyboardTest, DateAndTimePrintAtTheConsoleCursor) {
    struct Case {
        platform::DateTime now;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        {{1988, 3, 5, 9, 5, 3, 99}, "05.03.88", "09:05:03"},
        {{2000, 1, 1, 0, 0, 0, 0}, "01.01.00", "00:00:00"},
        {{2026, 12, 22, 23, 59, 59, 0}, "22.12.26", "23:59:59"},
    };
    for (const Case& c : cases) {
        h.backend.set_clock(c.now);
        // Without the clear, column 18 would still hold the first digit of the previous case's
        // time, and the blank expected after the date would be missing.
        clear_screen(m);
        set_cursor(m, 4, 10);
        show_date(m);
        EXPECT_EQ(h.row_text(4, 10, 9), std::string(c.date) + " ");
        EXPECT_EQ(m.read_cursor().column, 18);
        // The time starts where the date left the cursor, at column 10 + 8 = 18.
        show_time(m);
        EXPECT_EQ(h.row_text(4, 18, 9), std::string(c.time) + " ");
    }
}

TEST_F(KeyboardTest, NoAnsiDriverOnThePlainConsoleAndTheScreenEndsBlank) {
    h.fill_screen('x', 0x1E);
    // The probe itself wipes the screen and homes the cursor, so callers lose what was displayed.
    EXPECT_EQ(ansi_driver_present(m), 0);
    for (int row = 0; row < 25; ++row) EXPECT_EQ(h.row_text(row), std::string(80, ' '));
    EXPECT_EQ(m.read_cursor().row, 0);
    EXPECT_EQ(m.read_cursor().column, 0);
}

TEST_F(KeyboardTest, EgaStateFollowsTheAdapterAndMode) {
    EXPECT_EQ(ega_state(m), 2);
    set_video_mode(m, 7);
    EXPECT_EQ(ega_state(m), 1);
    // Mode 7 is still set here, so a missing adapter takes precedence over the mode.
    m.set_ega_present(false);
    EXPECT_EQ(ega_state(m), 0);
}

TEST_F(KeyboardTest, PaletteCursorShapeVideoModeAndPrintScreenReachTheMachine) {
    set_palette_register(m, 1, 0x39);
    EXPECT_EQ(m.palette_register(1), 0x39);
    set_cursor_shape(m, 0x2000);
    EXPECT_EQ(get_cursor_shape(m), 0x2000);
    set_cursor(m, 0, 0);
    write_text(m, 0, 0x07, "\xC9\xCD hello");
    set_video_mode(m, 7);
    EXPECT_EQ(current_video_mode(m), 7);
    EXPECT_EQ(h.row_text(0, 0, 3), "   ");  // a mode set clears the new screen
    // Mode 7 shows the monochrome segment, so clearing it left the text in colour memory, and it
    // reappears here.
    set_video_mode(m, 3 | 0x80);            // bit 7 keeps the memory
    EXPECT_EQ(h.row_text(0, 0, 3), "\xC9\xCD ");
    print_screen(m);
    ASSERT_EQ(h.backend.printed_screens().size(), 1u);
    // The printed text is UTF-8: the two box characters take three bytes each and " hello" six,
    // hence 12.
    EXPECT_EQ(h.backend.printed_screens()[0].substr(0, 12), "\u2554\u2550 hello");
}

}  // namespace
