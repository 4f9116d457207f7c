// The menu as the user sees it: the real binary in a pseudo-terminal.
#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pty_session.hpp"

namespace e2e {
namespace {

enum Role { blank, title, hint, label, description };

struct MenuText {
    int row;
    int column;
    const char* text;
    Role role;
};

// The menu's layout: every other cell is a blank in the cleared-screen attribute.
constexpr MenuText menu_texts[] = {
    {5, 20, " MAP COORDINATES CONVERSION ROUTINE ", title},
    {10, 22, "Press appropriate function key", hint},
    {12, 10, " F1 ", label},
    {12, 14, " - U.T.M. to latitude, longitude", description},
    {14, 10, " F2 ", label},
    {14, 14, " - lat., long. to U.T.M. (input in decimal deg)", description},
    {16, 10, " F3 ", label},
    {16, 14, " - lat., long. to U.T.M. (input in deg, decimal m)", description},
    {18, 10, " F4 ", label},
    {18, 14, " - end run  ", description},
};

struct Look {
    int foreground;
    int background;
    bool bold = false;
    bool reverse = false;
};
using Looks = std::array<Look, 5>;  // by Role

// Terminal palette indices: PC colours 0 black, 2 green, 3 cyan, 4 red, 7 grey, 14 yellow
// become 0, 2, 6, 1, 7 and 11.
constexpr Looks colour_looks = {{
    {7, 0},    // blank 07h
    {0, 2},    // title 20h
    {11, 1},   // hint 4Eh
    {0, 6},    // key label 30h
    {1, 0},    // description 04h
}};
// Monochrome values shown by a monochrome adapter.
constexpr Looks monochrome_looks = {{
    {-1, -1},               // 07h
    {-1, -1, false, true},  // 70h
    {-1, -1, true, false},  // 0Fh
    {-1, -1, false, true},  // 70h
    {-1, -1},               // 07h
}};
// The colour values (TRQPRG) shown by a monochrome adapter: only 4Eh's intensity shows.
constexpr Looks colour_values_on_monochrome = {{
    {-1, -1},
    {-1, -1},
    {-1, -1, true, false},
    {-1, -1},
    {-1, -1},
}};
// 8 colours: the bright yellow of the hint becomes bold brown.
constexpr Looks eight_colour_looks = {{
    {7, 0},
    {0, 2},
    {3, 1, true, false},
    {0, 6},
    {1, 0},
}};

struct ExpectedScreen {
    std::array<std::array<char, 80>, 25> text;
    std::array<std::array<Role, 80>, 25> role;
};

ExpectedScreen expected_menu() {
    ExpectedScreen e;
    for (auto& row : e.text) row.fill(' ');
    for (auto& row : e.role) row.fill(blank);
    for (const MenuText& t : menu_texts) {
        for (std::size_t i = 0; i < std::strlen(t.text); ++i) {
            e.text[t.row][t.column + i] = t.text[i];
            e.role[t.row][t.column + i] = t.role;
        }
    }
    return e;
}

// Every cell's character and look; with check_blanks false the cleared cells' looks are
// not compared (the screen left after the run has plain terminal blanks there).
::testing::AssertionResult shows_menu(const Session& s, const Looks& looks, bool check_blanks = true,
                                      int first_row = 0) {
    const ExpectedScreen e = expected_menu();
    for (int row = 0; row < 25; ++row) {
        if (first_row + row < 0) continue;
        if (first_row + row >= s.rows()) break;
        for (int column = 0; column < 80; ++column) {
            const CellLook got = s.look(Position{first_row + row, column});
            const Role role = e.role[row][column];
            const Look want = looks[role];
            const bool text_ok = got.text == std::string(1, e.text[row][column]);
            const bool look_ok = (role == blank && !check_blanks) ||
                                 (got.foreground == want.foreground && got.background == want.background &&
                                  got.bold == want.bold && got.reverse == want.reverse && !got.underline &&
                                  !got.blink);
            if (!text_ok || !look_ok) {
                return ::testing::AssertionFailure()
                       << "cell (" << row << ", " << column << "): got '" << got.text << "' fg "
                       << got.foreground << " bg " << got.background << " bold " << got.bold << " reverse "
                       << got.reverse << " underline " << got.underline << "; want '" << e.text[row][column]
                       << "' fg " << want.foreground << " bg " << want.background << " bold " << want.bold
                       << " reverse " << want.reverse << "\n"
                       << s.screen_dump();
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Keys typed before the first screen would be echoed by the line discipline.
void wait_for_menu(Session& s) {
    ASSERT_TRUE(s.wait_until([&] { return menu_complete(s); })) << s.screen_dump() << s.error_output();
}

::testing::AssertionResult terminal_restored(const Session& s) {
    const termios before = s.initial_settings();
    const termios after = s.terminal_settings();
    if (before.c_iflag != after.c_iflag || before.c_oflag != after.c_oflag ||
        before.c_lflag != after.c_lflag || before.c_cflag != after.c_cflag ||
        std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) != 0) {
        return ::testing::AssertionFailure() << "terminal settings differ: lflag " << std::hex << before.c_lflag
                                             << " -> " << after.c_lflag << ", iflag " << before.c_iflag << " -> "
                                             << after.c_iflag;
    }
    if (s.alternate_screen()) return ::testing::AssertionFailure() << "still on the alternate screen";
    if (!s.cursor_visible()) return ::testing::AssertionFailure() << "cursor left hidden";
    return ::testing::AssertionSuccess();
}

// After the run: the last screen stays where it was and the prompt comes below it.
void expect_menu_left_above_prompt(const Session& s) {
    EXPECT_TRUE(shows_menu(s, colour_looks, false));
    EXPECT_EQ(s.cursor(), (Position{19, 0})) << s.screen_dump();
}

// Killed by the signal, as a shell loop or make must see it to stop.
::testing::AssertionResult died_of(Session& s, int number) {
    const std::optional<int> status = s.wait_exit();
    if (!status) return ::testing::AssertionFailure() << "still running\n" << s.screen_dump();
    if (s.exit_signal() != number) {
        return ::testing::AssertionFailure() << "status " << *status << ", signal " << s.exit_signal()
                                             << "; want death by " << strsignal(number);
    }
    return ::testing::AssertionSuccess();
}

TEST(TerminalMenu, DrawnCellExactWithItsColoursAndTheCursorBehindF4) {
    Session s;
    ASSERT_TRUE(s.wait_for_input_wait()) << s.screen_dump();
    EXPECT_TRUE(shows_menu(s, colour_looks));
    EXPECT_EQ(s.cursor(), (Position{18, 26}));
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_EQ(s.bells(), 0);
    EXPECT_TRUE(s.running());
}

struct SwitchCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> environment;
    const Looks* looks;
};

TEST(TerminalMenu, ColourAndMonochromeFollowNoColorAndTheSwitches) {
    const SwitchCase cases[] = {
        {"plain", {}, &colour_looks},
        {"NO_COLOR empty counts as unset", {{"NO_COLOR", ""}}, &colour_looks},
        {"NO_COLOR gives mode 7", {{"NO_COLOR", "1"}}, &monochrome_looks},
        {"TRQPRG in colour", {{"TRQPRG", "1"}}, &colour_looks},
        {"TRQPRG keeps the colour values in mode 7", {{"NO_COLOR", "1"}, {"TRQPRG", ""}}, &colour_values_on_monochrome},
        {"TRQSNO draws the same screen", {{"TRQSNO", "1"}}, &colour_looks},
        {"TRQSNO in mode 7", {{"TRQSNO", ""}, {"NO_COLOR", "yes"}}, &monochrome_looks},
        {"lower-case switch names do not count", {{"trqprg", "1"}, {"NO_COLOR", "1"}}, &monochrome_looks},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        SessionOptions options;
        options.set_environment = c.environment;
        Session s(options);
        wait_for_menu(s);
        EXPECT_TRUE(shows_menu(s, *c.looks));
    }
}

TEST(TerminalMenu, EightColourTerminalShowsTheBrightForegroundBold) {
    SessionOptions options;
    options.term = "linux";
    Session s(options);
    wait_for_menu(s);
    EXPECT_TRUE(shows_menu(s, eight_colour_looks));
}

struct EndingKey {
    const char* name;
    std::function<void(Session&)> press;
};

TEST(TerminalMenu, EveryKeyButF1ToF3EndsTheRunWithStatusZeroLeavingTheMenu) {
    const EndingKey keys[] = {
        {"F4", [](Session& s) { s.press_function_key(4); }},
        {"Esc", [](Session& s) { s.press(VTERM_KEY_ESCAPE); }},
        {"Enter", [](Session& s) { s.press(VTERM_KEY_ENTER); }},
        {"letter", [](Session& s) { s.type("q"); }},
        {"digit", [](Session& s) { s.type("7"); }},
        {"';' has character code 3Bh", [](Session& s) { s.type(";"); }},
        {"'<' has character code 3Ch", [](Session& s) { s.type("<"); }},
        {"'=' has character code 3Dh", [](Session& s) { s.type("="); }},
        {"Shift+F1", [](Session& s) { s.press_function_key(1, VTERM_MOD_SHIFT); }},
        {"Ctrl+F1", [](Session& s) { s.press_function_key(1, VTERM_MOD_CTRL); }},
        {"Alt+F1", [](Session& s) { s.press_function_key(1, VTERM_MOD_ALT); }},
        {"Shift+F3", [](Session& s) { s.press_function_key(3, VTERM_MOD_SHIFT); }},
        {"Ctrl+F2", [](Session& s) { s.press_function_key(2, VTERM_MOD_CTRL); }},
        {"F5", [](Session& s) { s.press_function_key(5); }},
        {"F12", [](Session& s) { s.press_function_key(12); }},
        {"Up", [](Session& s) { s.press(VTERM_KEY_UP); }},
        {"Del", [](Session& s) { s.press(VTERM_KEY_DEL); }},
        {"a non-ASCII character", [](Session& s) { s.type("\xC3\xA9"); }},
    };
    for (const EndingKey& key : keys) {
        SCOPED_TRACE(key.name);
        Session s;
        wait_for_menu(s);
        key.press(s);
        EXPECT_EQ(s.wait_exit(), 0) << s.screen_dump();
        EXPECT_TRUE(terminal_restored(s));
        expect_menu_left_above_prompt(s);
        EXPECT_EQ(s.error_output(), "");
    }
}

// F1..F3 open a conversion screen; the run goes on, so a Ctrl-C after them ends it by
// SIGINT rather than with the 0 of an ending key.
TEST(TerminalMenu, FunctionKeysOneToThreeKeepTheRunGoing) {
    for (int number = 1; number <= 3; ++number) {
        SCOPED_TRACE(number);
        Session s;
        wait_for_menu(s);
        s.press_function_key(number);
        s.type("c", VTERM_MOD_CTRL);
        EXPECT_EQ(s.wait_exit(), 130) << s.screen_dump();
    }
}

struct SequenceCase {
    const char* term;
    const char* bytes;
    bool keeps_running;  // an F1..F3; anything else ends the run
};

// The bytes that terminals and multiplexers really send, under the descriptions that do
// and do not list them.
TEST(TerminalMenu, FunctionKeySequencesDecodeUnderEachTerminalType) {
    const SequenceCase cases[] = {
        {"xterm-256color", "\033OP", true},      {"xterm-256color", "\033[13~", true},
        {"xterm-256color", "\033[1;2P", false},  {"xterm-256color", "\033[13;5~", false},
        {"tmux-256color", "\033OQ", true},       {"tmux-256color", "\033[1;3R", false},
        {"screen-256color", "\033OR", true},     {"screen-256color", "\033[1;2P", false},
        {"screen-256color", "\033[1;5Q", false}, {"screen-256color", "\033[1;3R", false},
        {"linux", "\033[[A", true},              {"linux", "\033[[C", true},
        {"linux", "\033OP", true},               {"linux", "\033[1;2Q", false},
        {"linux", "\033[25~", false},            {"linux", "\033[[D", false},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + (c.bytes + 1));
        SessionOptions options;
        options.term = c.term;
        Session s(options);
        wait_for_menu(s);
        s.send_bytes(c.bytes);
        s.send_bytes("\003");
        EXPECT_EQ(s.wait_exit(), c.keeps_running ? 130 : 0) << s.screen_dump();
    }
}

// The key is Ctrl-Break of the PC: the run ends as SIGINT ends it, dying of it once the
// terminal is back, so the shell shows 130 and a loop around the program stops.
TEST(TerminalMenu, CtrlCEndsTheRunByDyingOfSigintAfterTheRestore) {
    Session s;
    wait_for_menu(s);
    s.type("c", VTERM_MOD_CTRL);
    EXPECT_TRUE(died_of(s, SIGINT));
    EXPECT_EQ(s.exit_status(), 130);
    EXPECT_TRUE(terminal_restored(s));
    expect_menu_left_above_prompt(s);
}

TEST(TerminalMenu, SignalsEndTheRunThroughTheRestoringExitAndThenKill) {
    const std::pair<int, int> cases[] = {{SIGTERM, 143}, {SIGHUP, 129}, {SIGQUIT, 131}, {SIGINT, 130}};
    for (const auto& [number, status] : cases) {
        SCOPED_TRACE(strsignal(number));
        Session s;
        wait_for_menu(s);
        s.signal(number);
        EXPECT_TRUE(died_of(s, number));
        EXPECT_EQ(s.exit_status(), status);
        EXPECT_TRUE(terminal_restored(s));
        expect_menu_left_above_prompt(s);
    }
}

// nohup, or a background job of a script: what the caller ignores stays ignored, and
// Ctrl-C, which still ends the run, then ends it with the status alone.
TEST(TerminalMenu, SignalsTheCallerIgnoresStayIgnored) {
    SessionOptions options;
    options.ignored_signals = {SIGINT, SIGHUP};
    Session s(options);
    wait_for_menu(s);
    s.signal(SIGHUP);
    s.signal(SIGINT);
    ASSERT_TRUE(s.wait_for_input_wait());
    EXPECT_TRUE(s.running());
    s.type("c", VTERM_MOD_CTRL);
    EXPECT_EQ(s.wait_exit(), 130);
    EXPECT_EQ(s.exit_signal(), 0);
    EXPECT_TRUE(terminal_restored(s));
}

struct StopPoint {
    const char* name;
    std::function<void(Session&)> reach;  // from the menu: strikes the ending key
};

// From the start of the restore nothing may paint the terminal again. Curses' own SIGTSTP
// handler would: raw mode and the alternate screen back after the restore, for good. (A
// stop before the key is read: tests/e2e/job_control_test.cpp.)
TEST(TerminalMenu, AStopOrResizeSignalDuringTheExitLeavesTheTerminalRestored) {
    const StopPoint points[] = {
        {"while the exit's first write to the terminal waits",
         [](Session& s) {
             s.hold_output(true);
             s.press_function_key(4);
             EXPECT_TRUE(s.wait_for_blocked_write()) << s.screen_dump();
         }},
        {"as soon as the terminal's modes are back",
         [](Session& s) {
             s.press_function_key(4);
             EXPECT_TRUE(s.wait_for_settings_restored());
         }},
    };
    for (const int number : {SIGTSTP, SIGTTOU, SIGWINCH}) {
        for (const StopPoint& point : points) {
            SCOPED_TRACE(std::string(strsignal(number)) + ", " + point.name);
            Session s;
            wait_for_menu(s);
            ASSERT_TRUE(s.wait_for_input_wait());
            point.reach(s);
            s.signal(number);
            s.hold_output(false);
            EXPECT_EQ(s.wait_exit(), 0) << s.screen_dump();
            EXPECT_TRUE(terminal_restored(s));
            expect_menu_left_above_prompt(s);
        }
    }
}

TEST(TerminalMenu, SmallTerminalShowsTheNoticeUntilItGrows) {
    const std::pair<int, int> sizes[] = {{60, 20}, {70, 20}, {80, 23}, {79, 25}, {79, 24}};
    for (const auto& [columns, rows] : sizes) {
        const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
        SCOPED_TRACE(size);
        SessionOptions options;
        options.rows = rows;
        options.columns = columns;
        Session s(options);
        // The notice may arrive in pieces: wait for all of it.
        EXPECT_TRUE(s.wait_until([&] { return s.screen_contains("at least 80x24") && s.screen_contains(size); }))
            << s.screen_dump();
        EXPECT_FALSE(s.screen_contains("MAP COORDINATES"));
        s.resize(25, 80);
        wait_for_menu(s);
        EXPECT_TRUE(shows_menu(s, colour_looks));
    }
}

// Keys struck while the notice shows would act on a screen nobody sees: only Ctrl-C counts,
// and the bell tells of every other key dropped.
TEST(TerminalMenu, SmallTerminalDropsKeysWithTheBellButCtrlC) {
    SessionOptions options;
    options.rows = 20;
    options.columns = 60;
    Session s(options);
    ASSERT_TRUE(s.wait_for_text("at least 80x24")) << s.screen_dump();
    s.press_function_key(4);
    s.type("x");
    ASSERT_TRUE(s.wait_until([&] { return s.bells() == 2; })) << s.bells();
    EXPECT_TRUE(s.running());
    s.type("c", VTERM_MOD_CTRL);
    EXPECT_TRUE(died_of(s, SIGINT));
    EXPECT_EQ(s.bells(), 2);
    EXPECT_TRUE(terminal_restored(s));
}

// xterm's default size: every screen leaves row 0 blank, so rows 1 to 24 are all there is.
TEST(TerminalMenu, EightyByTwentyFourShowsRowsOneToTwentyFour) {
    SessionOptions options;
    options.rows = 24;
    Session s(options);
    ASSERT_TRUE(s.wait_for_input_wait()) << s.screen_dump();
    EXPECT_TRUE(shows_menu(s, colour_looks, true, -1));
    EXPECT_EQ(s.cursor(), (Position{17, 26}));
    EXPECT_TRUE(s.cursor_visible());
    s.press_function_key(4);
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_TRUE(terminal_restored(s));
}

// Containers and shells export LINES and COLUMNS; the window's own size wins.
TEST(TerminalMenu, TheSizeComesFromTheTerminalNotFromLinesAndColumns) {
    struct SizeCase {
        int rows, columns;
        const char* lines;
        const char* columns_variable;
        bool notice;
    };
    const SizeCase cases[] = {
        {25, 80, "24", "79", false},
        {25, 80, "10", "40", false},
        {20, 60, "25", "80", true},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::string("LINES=") + c.lines + " COLUMNS=" + c.columns_variable);
        SessionOptions options;
        options.rows = c.rows;
        options.columns = c.columns;
        options.set_environment = {{"LINES", c.lines}, {"COLUMNS", c.columns_variable}};
        Session s(options);
        if (c.notice) {
            EXPECT_TRUE(s.wait_for_text("at least 80x24")) << s.screen_dump();
        } else {
            wait_for_menu(s);
            EXPECT_TRUE(shows_menu(s, colour_looks));
        }
    }
}

// A descriptor the program opens must not become a standard one the caller closed: the
// wake pipe on 0 once made the reader wait on itself.
TEST(TerminalMenu, ClosedStandardDescriptorsStayClosed) {
    {
        SCOPED_TRACE("standard input closed");
        SessionOptions options;
        options.closed_descriptors = {0};
        Session s(options);
        wait_for_menu(s);
        s.press_function_key(1);
        EXPECT_EQ(s.wait_exit(), 1) << s.screen_dump();
        EXPECT_EQ(s.error_output().substr(0, 33), "\nrun-time error F6500: READ(CON)\n") << s.error_output();
        EXPECT_TRUE(terminal_restored(s));
    }
    {
        SCOPED_TRACE("standard output closed");
        SessionOptions options;
        options.closed_descriptors = {1};
        Session s(options);
        wait_for_menu(s);
        s.press_function_key(4);
        EXPECT_EQ(s.wait_exit(), 0) << s.screen_dump();
        EXPECT_TRUE(terminal_restored(s));
    }
}

// What was typed into the run is the run's: nothing of it reaches the shell's command line.
TEST(TerminalMenu, KeysLeftAtTheEndDoNotReachTheShell) {
    const std::pair<const char*, const char*> cases[] = {
        {"an escape sequence the program does not know", "\033[99~"},
        {"keys typed behind the ending key", "qls\r"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Session s;
        wait_for_menu(s);
        s.send_bytes(bytes);
        EXPECT_EQ(s.wait_exit(), 0) << s.screen_dump();
        EXPECT_EQ(s.unread_terminal_input(), "");
        EXPECT_TRUE(terminal_restored(s));
    }
}

TEST(TerminalMenu, RedirectedStandardInputLeavesScreenAndKeysOnTheTerminal) {
    for (const char* text : {"", "45.5\n75.5\n"}) {
        SCOPED_TRACE(text);
        SessionOptions options;
        options.stdin_text = text;
        Session s(options);
        wait_for_menu(s);
        EXPECT_TRUE(shows_menu(s, colour_looks));
        s.press_function_key(4);
        EXPECT_EQ(s.wait_exit(), 0);
        EXPECT_TRUE(terminal_restored(s));
    }
}

// An unreadable reply ends the run from inside a dialogue: the terminal comes back all the
// same, and a report meant for the terminal is not lost under the restored screen.
TEST(TerminalMenu, ErrorExitRestoresTheTerminalAndShowsTheReportBelowTheScreen) {
    for (const bool stderr_on_terminal : {false, true}) {
        SCOPED_TRACE(stderr_on_terminal ? "standard error on the terminal" : "standard error to a pipe");
        SessionOptions options;
        options.stdin_text = "abc\n";
        options.capture_stderr = !stderr_on_terminal;
        Session s(options);
        wait_for_menu(s);
        s.press_function_key(2);
        EXPECT_EQ(s.wait_exit(), 1) << s.screen_dump();
        EXPECT_TRUE(terminal_restored(s));
        if (stderr_on_terminal) {
            int frame_bottom = -1;
            int hint = -1;
            int report = -1;
            for (int row = 0; row < s.rows(); ++row) {
                if (s.row_text(row).find("\u255A") != std::string::npos) frame_bottom = row;
                if (s.row_text(row).find("Enter 999 to end input") != std::string::npos) hint = row;
                if (s.row_text(row).find("run-time error") != std::string::npos) report = row;
            }
            EXPECT_GE(frame_bottom, 0) << s.screen_dump();
            // Directly below the screen's last row, as on the PC: no blank line between.
            EXPECT_EQ(hint, frame_bottom + 2) << s.screen_dump();
            EXPECT_EQ(report, hint + 1) << s.screen_dump();
        } else {
            EXPECT_NE(s.error_output().find("run-time error"), std::string::npos) << s.error_output();
            EXPECT_FALSE(s.screen_contains("run-time error")) << s.screen_dump();
        }
    }
}

TEST(TerminalMenu, NoTerminalGivesOneLineOnStandardErrorAndStatus2) {
    const DetachedRun run = run_without_terminal();
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.error_output.rfind("mapconv: ", 0), 0u) << run.error_output;
    EXPECT_EQ(run.error_output.find('\n'), run.error_output.size() - 1) << run.error_output;
    EXPECT_EQ(run.standard_output, "");
}

// A type without cursor addressing (dumb) would draw every text on one line. TERM is
// anyone's to set: quoted back, its escape sequences (a title, a cleared screen) are shown
// escaped, not sent.
TEST(TerminalMenu, UnusableTerminalTypeGivesOneLineOnStandardErrorAndStatus2) {
    const std::pair<const char*, const char*> cases[] = {
        {"no-such-terminal", "'no-such-terminal'"},
        {"dumb", "'dumb': it has no cursor addressing"},
        {"\x1b]0;x\x07\x1b[2J\n\x9b" "2J", "'\\x1b]0;x\\x07\\x1b[2J\\x0a\\x9b2J'"},
    };
    for (const auto& [term, named] : cases) {
        SCOPED_TRACE(term);
        SessionOptions options;
        options.term = term;
        Session s(options);
        EXPECT_EQ(s.wait_exit(), 2);
        EXPECT_NE(s.error_output().find(named), std::string::npos) << s.error_output();
        EXPECT_EQ(s.error_output().find('\n'), s.error_output().size() - 1) << s.error_output();
        for (const char byte : s.error_output()) {
            const auto b = static_cast<unsigned char>(byte);
            EXPECT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7F)) << "raw byte " << int(b);
        }
        EXPECT_TRUE(terminal_restored(s));
    }
}

}  // namespace
}  // namespace e2e
