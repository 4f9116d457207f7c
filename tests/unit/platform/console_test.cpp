// The console line input that serves standard input when it is the terminal.
#include <gtest/gtest.h>

#include "platform/keys.hpp"
#include "support/headless_machine.hpp"

namespace {

namespace keys = platform::keys;

// Input counts as a terminal, and the cursor starts one row above the bottom, so the CR LF of a
// finished line can move down to row 24 without meeting the bottom-row rule.
class ConsoleTest : public ::testing::Test {
protected:
    ConsoleTest() {
        h.backend.set_input_terminal(true);
        h.fill_screen(' ', 0x02);
        h.machine.set_cursor_position(23, 35);
    }
    // Returns just the bytes delivered. A failure gets a text of its own because an empty string
    // already means the end of the input, and a negative count must not reach the cast to size_t.
    std::string read_line(std::size_t size = 132) {
        std::string buffer(size, '\0');
        const long count = h.machine.read_standard_input(buffer);
        return count < 0 ? "<failure>" : buffer.substr(0, static_cast<std::size_t>(count));
    }
    testing_support::HeadlessMachine h;
};

TEST_F(ConsoleTest, EnterDeliversTheLineWithCrLfAndEchoesAtTheCursorInTheCellsAttribute) {
    h.backend.type("45 30.5\r");
    EXPECT_EQ(read_line(), "45 30.5\r\n");
    EXPECT_EQ(h.row_text(23, 35, 8), "45 30.5 ");
    EXPECT_EQ(h.attribute(23, 35), 0x02);
    EXPECT_EQ(h.machine.read_cursor().row, 24);  // where the echo of CR LF left it
    EXPECT_EQ(h.machine.read_cursor().column, 0);
    EXPECT_TRUE(h.machine.standard_input_is_device());
}

TEST_F(ConsoleTest, EditingKeysEraseTheirEcho) {
    // keys leaves out Enter, which the loop presses. echo is compared from column 35 and ends in
    // blanks, so cells that should have been erased are checked too.
    struct Case {
        std::vector<std::uint16_t> keys;
        const char* line;
        const char* echo;
    };
    // Dereferences the optional, so it may only be given characters that have a key.
    const auto k = [](char c) { return *keys::for_character(static_cast<unsigned char>(c)); };
    const Case cases[] = {
        {{k('1'), k('2'), keys::backspace, k('3')}, "13\r\n", "13  "},
        {{k('9'), k('9'), keys::escape, k('7')}, "7\r\n", "7   "},
        {{k('9'), keys::ctrl_u, k('8')}, "8\r\n", "8   "},
        {{keys::backspace, k('5')}, "5\r\n", "5   "},                     // nothing to erase
        {{keys::ctrl_z, keys::backspace, k('5')}, "5\r\n", "5   "},       // ^Z takes two cells
        {{keys::function_key(1), keys::up, k('6')}, "6\r\n", "6   "},    // no character
        {{keys::tab, k('1')}, "\t1\r\n", "     1  "},                    // to column 40
        {{keys::keystroke(0x1E, 0x01), k('1')}, "\x01" "1\r\n", "^A1 "},
    };
    for (const Case& c : cases) {
        // The previous case left its echo on row 23 and the cursor on row 24, so both are reset.
        h.fill_screen(' ', 0x02);
        h.machine.set_cursor_position(23, 35);
        for (std::uint16_t key : c.keys) h.backend.press(key);
        h.backend.press(keys::enter);
        EXPECT_EQ(read_line(), c.line) << c.line;
        EXPECT_EQ(h.row_text(23, 35, static_cast<int>(std::string_view(c.echo).size())), c.echo)
            << c.line;
    }
}

// The one byte 0x1A takes two cells on the screen. It does not end the input, as Ctrl-D on an
// empty line does.
TEST_F(ConsoleTest, CtrlZShowsAsCaretZAndDeliversCode26) {
    h.backend.type("5");
    h.backend.press(keys::ctrl_z);
    h.backend.press(keys::enter);
    EXPECT_EQ(read_line(), "5\x1A\r\n");
    EXPECT_EQ(h.row_text(23, 35, 4), "5^Z ");
}

TEST_F(ConsoleTest, CtrlDOnAnEmptyLineIsTheEndOfTheInput) {
    h.backend.press(keys::ctrl_d);
    // A count of 0 ends this read only; the next one takes keys again.
    EXPECT_EQ(read_line(), "");
    h.backend.type("1");
    h.backend.press(keys::ctrl_d);  // not on an empty line: ignored
    h.backend.type("2\r");
    EXPECT_EQ(read_line(), "12\r\n");
}

TEST_F(ConsoleTest, CtrlCEndsTheRunWhileALineIsTyped) {
    h.backend.type("12");
    h.backend.press(keys::ctrl_c);
    // The exit arrives as an exception, so the test can catch it and then read the status: 130 is
    // 128 plus 2, the number of SIGINT, by shell convention.
    EXPECT_THROW(read_line(), platform::Exited);
    EXPECT_EQ(h.backend.exit_status(), 130);
}

TEST_F(ConsoleTest, ALongLineIsRefusedWithTheBellAtTheBufferAndWrapsOnTheBottomRow) {
    h.machine.set_cursor_position(24, 0);
    h.backend.type(std::string(80, 'a') + std::string(55, 'b') + "\r");
    // 80 + 50 = 130 characters are taken and the last 5 of the 55 b's each ring the bell. With CR
    // LF that is 132 bytes, just the size of read_line's buffer.
    EXPECT_EQ(read_line(), std::string(80, 'a') + std::string(50, 'b') + "\r\n");
    EXPECT_EQ(h.backend.bells(), 5);
    // The wrap and the line end on the bottom row go back to its column 0: the echo writes
    // over itself there and the rows above stay where they were.
    EXPECT_EQ(h.row_text(24), std::string(50, 'b') + std::string(30, 'a'));
    EXPECT_EQ(h.row_text(23), std::string(80, ' '));
    EXPECT_EQ(h.machine.read_cursor().row, 24);
    EXPECT_EQ(h.machine.read_cursor().column, 0);
}

TEST_F(ConsoleTest, BackspaceFollowsItsEchoAcrossAWrapOnTheBottomRow) {
    h.machine.set_cursor_position(24, 78);
    // The echo puts a at column 78, b at 79 and c at column 0 after the wrap. The first backspace
    // clears column 0, and the second must go back over the wrap to column 79.
    h.backend.type("abc");
    h.backend.press(keys::backspace);
    h.backend.press(keys::backspace);
    h.backend.type("\r");
    EXPECT_EQ(read_line(), "a\r\n");
    // "b" wrapped to (24, 0), where "c" went; both erased where they were echoed.
    EXPECT_EQ(h.row_text(24, 78, 2), "a ");
    EXPECT_EQ(h.row_text(24, 0, 1), " ");
    EXPECT_EQ(h.row_text(23), std::string(80, ' '));
}

// A character no PC key types (a non-ASCII one from the terminal) cannot be taken.
TEST_F(ConsoleTest, AKeyWithoutAPcCharacterIsRefusedWithTheBell) {
    h.backend.type("4");
    h.backend.press(keys::unknown);
    h.backend.type("5\r");
    EXPECT_EQ(read_line(), "45\r\n");
    EXPECT_EQ(h.row_text(23, 35, 3), "45 ");
    EXPECT_EQ(h.backend.bells(), 1);
}

TEST_F(ConsoleTest, ASmallReadTakesTheLineInPieces) {
    h.backend.type("123456\r");
    // Six digits and CR LF make 8 bytes, so the rest of the line has to be kept for the second
    // read. All six digits are accepted although the read asks for 4, so the typing limit does not
    // follow the size of the read.
    EXPECT_EQ(read_line(4), "1234");
    EXPECT_EQ(read_line(4), "56\r\n");
    EXPECT_EQ(h.backend.keys_left(), 0u);
}

// Without the terminal setting the bytes pass through unedited: the lone LF stays as it is, and 5
// bytes arrive as 3, then 2, then 0 for the end. A failure gives -1, which keeps it apart from
// that 0.
TEST(RedirectedInput, ComesFromTheBackendBytesAndReportsFailure) {
    testing_support::HeadlessMachine h;
    h.backend.feed_input("12\n34");
    std::string buffer(3, '\0');
    EXPECT_EQ(h.machine.read_standard_input(buffer), 3);
    EXPECT_EQ(buffer, "12\n");
    EXPECT_EQ(h.machine.read_standard_input(buffer), 2);
    EXPECT_EQ(h.machine.read_standard_input(buffer), 0);
    EXPECT_FALSE(h.machine.standard_input_is_device());
    h.backend.set_input_failure(true);
    EXPECT_EQ(h.machine.read_standard_input(buffer), -1);
}

}  // namespace
