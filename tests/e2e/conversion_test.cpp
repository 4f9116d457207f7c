// The conversion screens as the user sees them: the real binary in a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <tuple>

#include "pty_session.hpp"

namespace e2e {
namespace {

// Rows of the program's screen where the terminal shows them (one up at 80x24).
Position at(const Session& s, int row, int column) { return Position{row - first_shown_row(s), column}; }

// Keys typed before a screen is complete could be echoed by the line discipline or meet
// the wrong prompt, so every step waits for the screen it needs.
void wait_for_menu(Session& s) {
    ASSERT_TRUE(s.wait_until([&] { return menu_complete(s); })) << s.screen_dump() << s.error_output();
}

void wait_for_prompt(Session& s, std::string_view prompt, int reply_column) {
    ASSERT_TRUE(s.wait_until([&] { return prompt_ready(s, prompt, reply_column); }))
        << "waiting for \"" << prompt << "\"\n"
        << s.screen_dump() << s.error_output();
}

// Types a reply at the prompt and waits until the line is taken.
void reply(Session& s, std::string_view text) {
    s.type(text);
    s.press(VTERM_KEY_ENTER);
}

// Mode 2: a latitude and a longitude, each typed once its prompt is there.
void enter_point(Session& s, std::string_view latitude, std::string_view longitude) {
    wait_for_prompt(s, "Enter latitude N (deg)", 35);
    reply(s, latitude);
    wait_for_prompt(s, "Enter longitude W (deg)", 35);
    reply(s, longitude);
}

std::string table_row(const Session& s, int row) { return s.text_at(at(s, row, 6), 68); }

// A second point on a screen already in use: 40 N 105 W, zone 13.
void enter_point_or_degrees(Session& s, bool degrees_minutes) {
    if (degrees_minutes) {
        reply(s, "40 0");
        wait_for_prompt(s, "Enter longitude W (deg, decimal min.)", 43);
        reply(s, "105 0");
    } else {
        enter_point(s, "40", "105");
    }
}

struct Example {
    int key;
    const char* first_prompt;
    int reply_column;
    std::vector<std::string> replies;
    const char* row;
};

// Worked examples of the conversion tables, one per menu choice and direction.
const Example examples[] = {
    {1, "Enter U.T.M. zone number", 35, {"18", "5038400.5", "460935.4375"},
     "  18     5038400    460935         45   30.0N            75    30.0W"},
    {1, "Enter U.T.M. zone number", 35, {"34", "-3753918", "259577.25"},
     "  34    -3753918    259577         33   54.0S            18    24.0E"},
    {2, "Enter latitude N (deg)", 35, {"45.5", "75.5"},
     "  18     5038400    460935         45   30.0N            75    30.0W"},
    {2, "Enter latitude N (deg)", 35, {"52", "-1"},
     "  31     5762708    362700         52     .0N             1      .0E"},
    {3, "Enter latitude N (deg, decimal min.)", 43, {"45 30", "75,30"},
     "  18     5038400    460935         45   30.0N            75    30.0W"},
    {3, "Enter latitude N (deg, decimal min.)", 43, {"-33 -54", "-18 -24"},
     "  34    -3753918    259577         33   54.0S            18    24.0E"},
};

TEST(ConversionScreen, EachMenuChoiceConvertsItsWorkedExamplesIntoTheTable) {
    for (const Example& e : examples) {
        SCOPED_TRACE(std::string("F") + std::to_string(e.key) + " " + e.replies[0]);
        Session s;
        wait_for_menu(s);
        s.press_function_key(e.key);
        wait_for_prompt(s, e.first_prompt, e.reply_column);
        EXPECT_EQ(s.text_at(Position{3, 6}, 26), "Zone    Northing   Easting");
        EXPECT_EQ(s.text_at(Position{24, 30}, 22), "Enter 999 to end input");
        for (const std::string& r : e.replies) reply(s, r);
        // The row is written and the first prompt is back, behind a cleared line.
        wait_for_prompt(s, e.first_prompt, e.reply_column);
        ASSERT_TRUE(s.wait_until([&] { return table_row(s, 5) == e.row; })) << s.screen_dump();
        EXPECT_EQ(table_row(s, 6), std::string(68, ' '));
        // Yellow on blue: PC colours 14 and 1 are the terminal's 11 and 4.
        const CellLook digit = s.look(Position{5, 9});
        EXPECT_EQ(digit.foreground, 11);
        EXPECT_EQ(digit.background, 4);
        const CellLook frame = s.look(Position{5, 1});
        EXPECT_EQ(frame.text, "\u2551");
        EXPECT_EQ(frame.foreground, 1);  // red
        EXPECT_EQ(s.look(Position{23, 5}).foreground, 2);  // the green prompt
        EXPECT_EQ(s.bells(), 0);
        EXPECT_TRUE(s.running());
    }
}

TEST(ConversionScreen, ARejectedReplyRingsTheBellAndAsksAgain) {
    Session s;
    wait_for_menu(s);
    s.press_function_key(2);
    enter_point(s, "45", "180.5");
    ASSERT_TRUE(s.wait_until([&] { return s.bells() == 1; })) << s.screen_dump();
    wait_for_prompt(s, "Enter latitude N (deg)                   ", 35);
    EXPECT_EQ(table_row(s, 5), std::string(68, ' '));
    reply(s, "90.5");
    ASSERT_TRUE(s.wait_until([&] { return s.bells() == 2; })) << s.screen_dump();
    wait_for_prompt(s, "Enter latitude N (deg)                   ", 35);
    EXPECT_TRUE(s.running());
}

TEST(ConversionScreen, NineNineNineReturnsToTheMenuAndTheNextScreenStartsEmpty) {
    Session s;
    wait_for_menu(s);
    s.press_function_key(2);
    enter_point(s, "40", "105");
    ASSERT_TRUE(s.wait_until([&] { return table_row(s, 5).substr(0, 4) == "  13"; })) << s.screen_dump();
    wait_for_prompt(s, "Enter latitude N (deg)", 35);
    reply(s, "999");
    wait_for_menu(s);
    s.press_function_key(1);
    wait_for_prompt(s, "Enter U.T.M. zone number", 35);
    for (int row = 5; row <= 21; ++row) EXPECT_EQ(table_row(s, row), std::string(68, ' ')) << row;
    reply(s, "999");
    wait_for_menu(s);
    s.press_function_key(4);
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(ConversionScreen, AnUnreadableReplyEndsTheRunWithTheReportAndLeavesTheScreen) {
    Session s;
    wait_for_menu(s);
    s.press_function_key(1);
    wait_for_prompt(s, "Enter U.T.M. zone number", 35);
    reply(s, "12.5");
    EXPECT_EQ(s.wait_exit(), 1) << s.screen_dump();
    EXPECT_EQ(s.error_output().substr(0, 35), "\nrun-time error F6101: READ(CON)\n- ");
    EXPECT_EQ(s.error_output().back(), '\n');
    // The last screen stays, with the echoed reply, and the terminal is the shell's again.
    EXPECT_TRUE(s.screen_contains("Enter U.T.M. zone number")) << s.screen_dump();
    EXPECT_TRUE(s.screen_contains("12.5"));
    EXPECT_TRUE(s.screen_contains("Enter 999 to end input"));
    const termios before = s.initial_settings();
    const termios after = s.terminal_settings();
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(0, std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc));
    EXPECT_FALSE(s.alternate_screen());
}

TEST(ConversionScreen, NoColorGivesTheMonochromeScreen) {
    SessionOptions options;
    options.set_environment = {{"NO_COLOR", "1"}};
    Session s(options);
    wait_for_menu(s);
    s.press_function_key(2);
    enter_point(s, "45.5", "75.5");
    ASSERT_TRUE(s.wait_until([&] { return table_row(s, 5).substr(0, 4) == "  18"; })) << s.screen_dump();
    // Light grey on black is the terminal's default; the headings are intense.
    const CellLook row = s.look(Position{5, 9});
    EXPECT_EQ(row.foreground, -1);
    EXPECT_EQ(row.background, -1);
    EXPECT_FALSE(row.bold);
    EXPECT_TRUE(s.look(Position{3, 6}).bold);
    EXPECT_TRUE(s.look(Position{24, 30}).reverse);  // the end hint, 70h
    EXPECT_FALSE(s.look(Position{5, 1}).bold);
}

TEST(ConversionScreen, RepliesFromARedirectedFileFillTheTable) {
    SessionOptions options;
    options.stdin_text = "45.5\n75.5\n0.5 ignored\n179\r\n-33.9\n-18.4";  // no final line end
    Session s(options);
    wait_for_menu(s);
    s.press_function_key(2);
    // The file ends inside the dialogue: the run ends with the end-of-input report.
    EXPECT_EQ(s.wait_exit(), 1) << s.screen_dump();
    EXPECT_EQ(s.error_output().substr(0, 33), "\nrun-time error F6501: READ(CON)\n");
    // The report came below the last screen, which moved up to make room for it.
    int headings = 0;
    while (headings < s.rows() && s.text_at(Position{headings, 6}, 4) != "Zone") ++headings;
    ASSERT_LT(headings, s.rows()) << s.screen_dump();
    const int top = headings + 2;
    EXPECT_EQ(table_row(s, top), "  34    -3753918    259577         33   54.0S            18    24.0E");
    EXPECT_EQ(table_row(s, top + 1), "   1       55295    277410          0   30.0            179      .0W");
    EXPECT_EQ(table_row(s, top + 2), "  18     5038400    460935         45   30.0N            75    30.0W");
    EXPECT_EQ(table_row(s, top + 3), std::string(68, ' '));
}

// The box, its headings, the table's first rows, the prompt line and the hint, each where
// the conversion screen puts them: nothing has moved.
::testing::AssertionResult screen_in_place(const Session& s, const std::string& first_row,
                                           std::string_view prompt, int reply_column) {
    auto fail = [&](const std::string& what) {
        return ::testing::AssertionFailure() << what << "\n" << s.screen_dump();
    };
    std::string double_line;
    for (int i = 0; i < 77; ++i) double_line += "\u2550";
    const std::pair<int, std::string> borders[] = {
        {1, "\u2554" + double_line + "\u2557"},
        {4, "\u2560" + double_line + "\u2563"},
        {22, "\u255A" + double_line + "\u255D"},
    };
    if (first_shown_row(s) == 0 && s.row_text(0) != std::string(80, ' ')) return fail("row 0 is not blank");
    for (const auto& [row, text] : borders) {
        if (s.text_at(at(s, row, 1), 79) != text) return fail("border of row " + std::to_string(row));
    }
    for (int row = 2; row <= 21; ++row) {
        if (row == 4) continue;
        if (s.text_at(at(s, row, 1), 1) != "\u2551" || s.text_at(at(s, row, 79), 1) != "\u2551") {
            return fail("side of row " + std::to_string(row));
        }
    }
    const std::tuple<int, int, std::string_view> headings[] = {
        {2, 14, "U.T.M."},
        {2, 41, "Latitude              Longitude"},
        {3, 6, "Zone    Northing   Easting"},
        {3, 40, "Deg    Min            Deg     Min "},
    };
    for (const auto& [row, column, text] : headings) {
        if (s.text_at(at(s, row, column), static_cast<int>(text.size())) != text) return fail(std::string(text));
    }
    if (table_row(s, 5) != first_row) return fail("table row 5: \"" + table_row(s, 5) + "\"");
    if (table_row(s, 6) != std::string(68, ' ')) return fail("table row 6 is not empty");
    if (s.text_at(at(s, 23, 5), static_cast<int>(prompt.size())) != prompt) return fail("prompt line");
    if (s.cursor() != at(s, 23, reply_column)) return fail("cursor not behind the prompt");
    if (s.text_at(at(s, 24, 30), 22) != "Enter 999 to end input") return fail("end hint");
    return ::testing::AssertionSuccess();
}

struct BottomRowCase {
    const char* name;
    int key;
    std::vector<std::vector<std::string>> prompts;  // the lines typed at each prompt
    const char* row;
};

constexpr const char* north_of_ottawa = "  18     5038400    460935         45   30.0N            75    30.0W";

// Each reply below takes the console's echo to the bottom row and ends a line there. A PC
// console scrolled the screen up one row at that line end: the box then started at row 0
// and every later prompt and row landed one off. The echo now goes on on the bottom row.
TEST(ConversionScreen, TheEchoOfALineEndOnTheBottomRowLeavesTheScreenInPlace) {
    const std::string long_reply = "45.5" + std::string(50, ' ') + "9";  // wraps to row 24
    const BottomRowCase cases[] = {
        {"Enter on an empty reply", 2, {{"", "", "45.5"}, {"75.5"}}, north_of_ottawa},
        {"degrees and minutes over two lines", 3, {{"45", "30"}, {"75", "30"}}, north_of_ottawa},
        {"999 as the minutes", 3, {{"45", "999"}, {"75 30"}},
         "  18     6835089    473510         45  999.0N            75    30.0W"},
        {"a reply longer than the prompt line", 2, {{long_reply}, {"75.5"}}, north_of_ottawa},
    };
    for (const BottomRowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        wait_for_menu(s);
        s.press_function_key(c.key);
        const bool degrees_minutes = c.key == 3;
        const int column = degrees_minutes ? 43 : 35;
        const char* prompts[2] = {degrees_minutes ? "Enter latitude N (deg, decimal min.)" : "Enter latitude N (deg)",
                                  degrees_minutes ? "Enter longitude W (deg, decimal min.)" : "Enter longitude W (deg)"};
        for (std::size_t p = 0; p < c.prompts.size(); ++p) {
            wait_for_prompt(s, prompts[p], column);
            for (const std::string& line : c.prompts[p]) reply(s, line);
        }
        wait_for_prompt(s, prompts[0], column);
        ASSERT_TRUE(s.wait_until([&] { return table_row(s, 5) != std::string(68, ' '); })) << s.screen_dump();
        EXPECT_TRUE(screen_in_place(s, c.row, prompts[0], column));
        // A second conversion on the same screen: its row lands on row 5 and pushes the first down.
        enter_point_or_degrees(s, degrees_minutes);
        ASSERT_TRUE(s.wait_until([&] { return table_row(s, 6) == c.row; })) << s.screen_dump();
        EXPECT_EQ(s.text_at(at(s, 22, 1), 1), "\u255A");
        EXPECT_EQ(s.text_at(at(s, 24, 30), 22), "Enter 999 to end input");
        EXPECT_EQ(s.bells(), 0);
    }
}

// The 999 of a degree-and-minute reply waits for its minutes: Enter alone goes on waiting,
// on the bottom row, with the screen where it was.
TEST(ConversionScreen, NineNineNineWaitingForItsMinutesKeepsTheScreenInPlace) {
    Session s;
    wait_for_menu(s);
    s.press_function_key(3);
    wait_for_prompt(s, "Enter latitude N (deg, decimal min.)", 43);
    reply(s, "999");
    reply(s, "");
    ASSERT_TRUE(s.wait_until([&] { return s.cursor() == Position{24, 0}; })) << s.screen_dump();
    ASSERT_TRUE(s.wait_for_input_wait());
    EXPECT_EQ(s.text_at(Position{1, 1}, 1), "\u2554");
    EXPECT_EQ(s.text_at(Position{23, 5}, 41), "Enter latitude N (deg, decimal min.)  999");
    EXPECT_EQ(s.text_at(Position{24, 30}, 22), "Enter 999 to end input");
    reply(s, "0");
    wait_for_menu(s);
}

TEST(ConversionScreen, AtEightyByTwentyFourTheScreenShowsRowsOneToTwentyFour) {
    SessionOptions options;
    options.rows = 24;
    Session s(options);
    wait_for_menu(s);
    s.press_function_key(2);
    enter_point(s, "45.5", "75.5");
    wait_for_prompt(s, "Enter latitude N (deg)", 35);
    ASSERT_TRUE(s.wait_until([&] { return table_row(s, 5) == north_of_ottawa; })) << s.screen_dump();
    EXPECT_TRUE(screen_in_place(s, north_of_ottawa, "Enter latitude N (deg)", 35));
    EXPECT_EQ(s.cursor(), (Position{22, 35}));
    EXPECT_EQ(s.text_at(Position{0, 1}, 1), "\u2554");
    reply(s, "999");
    wait_for_menu(s);
    s.press_function_key(4);
    EXPECT_EQ(s.wait_exit(), 0);
}

// The line editor takes the characters of a US keyboard; another one is refused with the
// bell, as a character beyond a full line is, and the reply goes on without it.
TEST(ConversionScreen, ACharacterNoPcKeyTypesRingsTheBellAtAPrompt) {
    Session s;
    wait_for_menu(s);
    s.press_function_key(2);
    wait_for_prompt(s, "Enter latitude N (deg)", 35);
    s.type("45\u00B0");
    ASSERT_TRUE(s.wait_until([&] { return s.bells() == 1; })) << s.screen_dump();
    s.type("\u00E9.5");
    ASSERT_TRUE(s.wait_until([&] { return s.bells() == 2 && s.text_at(Position{23, 35}, 5) == "45.5 "; }))
        << s.screen_dump();
    s.press(VTERM_KEY_ENTER);
    wait_for_prompt(s, "Enter longitude W (deg)", 35);
    reply(s, "75.5");
    ASSERT_TRUE(s.wait_until([&] { return table_row(s, 5) == north_of_ottawa; })) << s.screen_dump();
    EXPECT_EQ(s.bells(), 2);
}

// Ctrl-C at a prompt ends the run by SIGINT, whether the line is typed or the reply is
// awaited from a redirected input.
TEST(ConversionScreen, CtrlCAtAPromptDiesOfSigint) {
    char fifo[] = "/tmp/mapconv-e2e-fifo-XXXXXX";
    ASSERT_NE(::mkdtemp(fifo), nullptr);
    const std::string path = std::string(fifo) + "/stdin";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);  // the child's open does not wait
    ASSERT_GE(writer, 0);
    for (const bool redirected : {false, true}) {
        SCOPED_TRACE(redirected ? "reply awaited from a pipe" : "line typed");
        SessionOptions options;
        if (redirected) options.stdin_path = path;
        Session s(options);
        wait_for_menu(s);
        s.press_function_key(2);
        wait_for_prompt(s, "Enter latitude N (deg)", 35);
        if (!redirected) s.type("45");
        ASSERT_TRUE(s.wait_for_input_wait());
        s.type("c", VTERM_MOD_CTRL);
        EXPECT_EQ(s.wait_exit(), 130) << s.screen_dump();
        EXPECT_EQ(s.exit_signal(), SIGINT);
        EXPECT_TRUE(s.screen_contains("Enter 999 to end input")) << s.screen_dump();
        EXPECT_FALSE(s.alternate_screen());
    }
    ::close(writer);
    ::unlink(path.c_str());
    ::rmdir(fifo);
}

}  // namespace
}  // namespace e2e
