// The run as a job of a shell: stopped, continued, killed while stopped, keys typed ahead.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "pty_session.hpp"

namespace e2e {
namespace {

void wait_for_menu(Session& s) {
    ASSERT_TRUE(s.wait_until([&] { return menu_complete(s); })) << s.screen_dump() << s.error_output();
}

char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto name_end = line.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= line.size() ? '?' : line[name_end + 2];
}

SessionOptions as_job() {
    SessionOptions options;
    options.as_job = true;
    return options;
}

// The shell's only child: the job it runs in the foreground.
pid_t only_child(pid_t parent) {
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    pid_t child = -1;
    children >> child;
    return child;
}

// `kill %1` of an interactive shell sends the signal and then SIGCONT to the stopped job
// (bash does the second only for SIGTERM and SIGHUP; the explicit one stands in for the
// others). The run, continued in the background, must die of the signal, not stop again
// on its first write to the terminal. The same for a job that `bg` continued and that
// then stopped on its output (SIGTTOU) with the screen still its own.
TEST(JobControl, AStoppedRunKilledFromTheShellDiesOfTheSignal) {
    if (::access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no /bin/bash";
    for (const bool continued_in_background : {false, true}) {
    for (const int number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(std::string(strsignal(number)) + (continued_in_background ? ", after bg" : ""));
        SessionOptions options;
        options.program = "/bin/bash";
        options.arguments = {"--norc", "--noprofile", "-i"};
        options.set_environment = {{"PS1", "$ "}, {"PROMPT_COMMAND", ""}, {"HISTFILE", "/dev/null"}};
        options.capture_stderr = false;  // the prompt and the job reports are the terminal's
        Session s(options);
        ASSERT_TRUE(s.wait_for_text("$ ")) << s.screen_dump();
        s.type(mapconv_binary() + "\r");
        wait_for_menu(s);
        s.press_function_key(1);
        ASSERT_TRUE(s.wait_for_text("Enter U.T.M. zone number")) << s.screen_dump();
        const pid_t run = only_child(s.pid());
        ASSERT_GT(run, 0);
        ::kill(run, SIGTSTP);
        // Typed before the prompt, the line would be echoed twice.
        auto prompt_after = [&](std::string_view text) {
            return s.wait_until([&] {
                return s.screen_contains(text) && s.cursor().column == 2 && s.row_text(s.cursor().row).starts_with("$ ");
            });
        };
        ASSERT_TRUE(prompt_after("Stopped")) << s.screen_dump();
        if (continued_in_background) {
            s.type("bg\r");
            ASSERT_TRUE(prompt_after("mapconv &")) << s.screen_dump();
            // Running until its first write; the shell tells of the stop when asked.
            bool stopped_again = false;
            for (int ask = 0; ask < 50 && !stopped_again; ++ask) {
                s.wait_until([] { return false; }, 20ms);
                s.type("jobs\r");
                ASSERT_TRUE(s.wait_until([&] {
                    return s.cursor().column == 2 && s.cursor().row > 0 &&
                           s.row_text(s.cursor().row - 1).starts_with("[1]+");
                })) << s.screen_dump();
                stopped_again = s.row_text(s.cursor().row - 1).find("Stopped") != std::string::npos;
            }
            ASSERT_TRUE(stopped_again) << s.screen_dump();
        }
        const std::string name = sigabbrev_np(number);
        // The echo, not the line typed, says "status=".
        s.type("kill -" + name + " %1; kill -CONT %1 2>/dev/null; wait %1; echo \"stat\"\"us=$?.\"\r");
        const std::string want = "status=" + std::to_string(128 + number) + ".";
        EXPECT_TRUE(s.wait_until([&] { return s.screen_contains("status="); })) << s.screen_dump();
        EXPECT_TRUE(s.screen_contains(want)) << s.screen_dump();
        EXPECT_NE(process_state(run), 'T');
        s.type("exit\r");
        EXPECT_TRUE(s.wait_exit().has_value());
    }
    }
}

// F4 and, before the run has read it, SIGTSTP: the key was the run's and is kept through
// the stop; after SIGCONT it ends the run. The key waits while the run is held in a write
// to the terminal (a redraw after a resize, output held as Ctrl-S holds it).
TEST(JobControl, AKeyStruckBeforeAStopIsKeptThroughIt) {
    Session s(as_job());
    wait_for_menu(s);
    ASSERT_TRUE(s.wait_for_input_wait());
    s.hold_output(true);
    s.resize(26, 80);
    ASSERT_TRUE(s.wait_for_blocked_write()) << s.screen_dump();
    s.press_function_key(4);
    s.signal(SIGTSTP);
    s.hold_output(false);
    bool stopped = false;
    ASSERT_TRUE(s.wait_until([&] {
        stopped = s.stopped();
        return stopped || !s.running();
    }));
    EXPECT_TRUE(stopped) << "the stop was not honoured before the key";
    s.signal(SIGCONT);
    EXPECT_EQ(s.wait_exit(5s), 0) << s.screen_dump();
}

// Stopped and continued in the foreground: the screen comes back whole and keys act.
TEST(JobControl, AContinuedRunRedrawsItsScreenAndTakesKeys) {
    Session s(as_job());
    wait_for_menu(s);
    ASSERT_TRUE(s.wait_for_input_wait());
    s.signal(SIGTSTP);
    ASSERT_TRUE(s.wait_until([&] { return s.stopped(); }));
    s.signal(SIGCONT);
    ASSERT_TRUE(s.wait_for_input_wait());
    EXPECT_TRUE(menu_complete(s)) << s.screen_dump();
    EXPECT_TRUE(s.alternate_screen());
    s.press_function_key(4);
    EXPECT_EQ(s.wait_exit(), 0);
}

// While a reply is awaited from standard input (here a pipe with nothing yet), keys wait
// in a type-ahead of 15, the PC keyboard buffer's size; the sixteenth has no room and
// rings the bell, as a key dropped anywhere else does.
TEST(JobControl, TheSixteenthKeyTypedAheadRingsTheBell) {
    char directory[] = "/tmp/mapconv-typeahead-XXXXXX";
    ASSERT_NE(::mkdtemp(directory), nullptr);
    const std::string fifo = std::string(directory) + "/replies";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // never a reader's EOF meanwhile
    ASSERT_GE(writer, 0);
    {
        SessionOptions options;
        options.stdin_path = fifo;
        Session s(options);
        wait_for_menu(s);
        s.press_function_key(1);
        ASSERT_TRUE(s.wait_for_text("Enter U.T.M. zone number")) << s.screen_dump();
        ASSERT_TRUE(s.wait_for_input_wait());
        s.type(std::string(15, 'x'));
        ASSERT_TRUE(s.wait_for_input_wait());
        EXPECT_EQ(s.bells(), 0);
        s.type("x");
        EXPECT_TRUE(s.wait_until([&] { return s.bells() == 1; })) << s.bells();
        s.type("xx");
        EXPECT_TRUE(s.wait_until([&] { return s.bells() == 3; })) << s.bells();
        EXPECT_TRUE(s.running());
    }
    ::close(writer);
    ::unlink(fifo.c_str());
    ::rmdir(directory);
}

}  // namespace
}  // namespace e2e
