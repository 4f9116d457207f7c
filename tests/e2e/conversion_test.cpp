// The conversion screens as the user sees them: the real binary in a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pty_session.hpp"

namespace e2e {
namespace {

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

std::string table_row(const Session& s, int row) { return s.text_at(Position{row, 6}, 68); }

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

}  // namespace
}  // namespace e2e
