/*
 * Exercises the emulated text machine without a real display: its video memory, cursor, teletype
 * output and bell, along with the code page and keystroke tables. Tests act through the machine
 * and then read back cells, attributes, the cursor or the whole screen text from the same headless
 * instance. Each test gets a fresh fixture, so no state passes between them.
 */
#include "platform/machine.hpp"

#include <gtest/gtest.h>

#include "platform/cp437.hpp"
#include "platform/keys.hpp"
#include "support/headless_machine.hpp"

namespace {

class MachineTest : public ::testing::Test {
protected:
    testing_support::HeadlessMachine h;
    // Refers into h, so h has to be declared, and therefore constructed, before it.
    platform::Machine& m = h.machine;
};

TEST_F(MachineTest, StartsInColourTextWithABlankScreen) {
    EXPECT_EQ(m.read_video_state().mode, 3);
    EXPECT_EQ(m.read_video_state().columns, 80);
    EXPECT_EQ(m.display_segment(), platform::colour_segment);
    // A cell is two bytes, the character low and the attribute high. Offset 2 * (24 * 80 + 79) =
    // 3998 is the last cell of the 80 by 25 screen, and 0x0720 is a space with attribute 0x07.
    EXPECT_EQ(h.word(platform::colour_segment, 2 * (24 * 80 + 79)), 0x0720);
}

TEST_F(MachineTest, WritesPastTheEndOfVideoMemoryAreLost) {
    // 204 * 80 + 60 = 16380, so the position is far below the visible rows and must not be clamped
    // to them.
    m.set_cursor_position(204, 60);  // cell 16380: four cells fit, the rest do not
    m.write_character('x', 0x1E, 10000);
    const auto memory = m.segment(platform::colour_segment);
    EXPECT_EQ(memory[platform::segment_bytes - 2], 'x');
    EXPECT_EQ(memory[platform::segment_bytes - 1], 0x1E);
    EXPECT_EQ(m.cell(1000, 1000), platform::Cell{});
    EXPECT_TRUE(m.segment(0xA000).empty());
}

TEST_F(MachineTest, TeletypeKeepsAttributesWrapsAndNeverScrollsAtTheBottom) {
    h.fill_screen('.', 0x1E);
    m.set_cursor_position(5, 78);
    m.console_output('a');
    m.console_output('b');  // the last column: the cursor wraps
    EXPECT_EQ(h.row_text(5, 78, 2), "ab");
    EXPECT_EQ(h.attribute(5, 79), 0x1E);
    EXPECT_EQ(m.read_cursor().row, 6);
    EXPECT_EQ(m.read_cursor().column, 0);

    // The backspace only moves the cursor, so d replaces c, and after the CR e replaces d. Column
    // 1 keeps its dot because nothing was written there.
    m.console_output('c');
    m.console_output('\b');
    m.console_output('d');
    m.console_output('\r');
    m.console_output('e');
    EXPECT_EQ(h.row_text(6, 0, 2), "e.");

    // The bottom row: a line feed or a wrap goes back to its column 0, the screen stays.
    const std::string before = m.screen_text();
    m.set_cursor_position(24, 3);
    m.console_output('\n');
    EXPECT_EQ(m.read_cursor().row, 24);
    EXPECT_EQ(m.read_cursor().column, 0);
    m.set_cursor_position(24, 79);
    m.console_output('z');
    EXPECT_EQ(m.read_cursor().row, 24);
    EXPECT_EQ(m.read_cursor().column, 0);
    m.console_output('y');
    EXPECT_EQ(h.row_text(24, 0, 2), "y.");
    EXPECT_EQ(h.row_text(24, 78, 2), ".z");
    EXPECT_EQ(h.attribute(24, 0), 0x1E);
    // Each row of the text is 80 characters and a line end, 81 in all, so 24 * 81 covers the rows
    // above the bottom one.
    EXPECT_EQ(m.screen_text().substr(0, 24 * 81), before.substr(0, 24 * 81));  // rows 0..23
}

TEST_F(MachineTest, BellRingsWithoutTouchingTheScreen) {
    m.set_cursor_position(3, 3);
    const std::string before = m.screen_text();
    m.console_output(0x07);
    EXPECT_EQ(h.backend.bells(), 1);
    EXPECT_EQ(m.screen_text(), before);
    EXPECT_EQ(m.read_cursor().column, 3);
}

TEST_F(MachineTest, EveryCodeHasAGlyphAndNoneIsAControlCharacter) {
    for (int code = 0; code < 256; ++code) {
        const char32_t glyph = platform::cp437::to_unicode(static_cast<std::uint8_t>(code));
        // The two checks keep out the control ranges, 0 to 0x1F and 0x7F to 0x9F, which a terminal
        // would act on instead of drawing.
        EXPECT_GE(glyph, U' ') << code;
        EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << code;
        const char ascii = platform::cp437::to_ascii(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << code;
    }
    EXPECT_EQ(platform::cp437::to_unicode(0xC9), U'\u2554');
    EXPECT_EQ(platform::cp437::to_unicode(0xBA), U'\u2551');
    EXPECT_EQ(platform::cp437::to_unicode(0x01), U'\u263A');
    EXPECT_EQ(platform::cp437::to_unicode(0x7F), U'\u2302');
}

TEST_F(MachineTest, KeystrokesCarryTheUsLayoutScanCodes) {
    namespace keys = platform::keys;
    EXPECT_EQ(keys::for_character('\r'), keys::enter);
    // The high byte is the scan code and the low byte the character: '1' and '!' share key 0x02
    // and differ only in 0x31 and 0x21.
    EXPECT_EQ(keys::for_character('1'), 0x0231);
    EXPECT_EQ(keys::for_character('!'), 0x0221);
    EXPECT_EQ(keys::for_character(0x1A), keys::ctrl_z);
    EXPECT_EQ(keys::for_character(0x03), keys::ctrl_c);
    EXPECT_EQ(keys::for_character(0x7F), keys::backspace);
    EXPECT_EQ(keys::for_character(0xC4), std::nullopt);
    // Function keys have a low byte of 0, as they type no character.
    EXPECT_EQ(keys::function_key(11), 0x8500);
    EXPECT_EQ(keys::shift_function_key(10), 0x5D00);
    EXPECT_EQ(keys::alt_function_key(12), 0x8C00);
}

}  // namespace
