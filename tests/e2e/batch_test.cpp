// mapconv-batch as a user runs it: options, exit statuses, pipes that close, a full disk,
// the same bytes for every number of jobs, and the progress bar on a terminal.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pty_session.hpp"

namespace {

const std::string batch_binary = MAPCONV_BATCH_BINARY;

struct BatchRun {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

int memory_file(const std::string& text) {
    const int fd = ::memfd_create("batch-e2e", 0);
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

std::string contents(int fd) {
    std::string text;
    char buffer[65536];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

int status_of(int wait_status) {
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// The filter with arguments, standard input from text; standard output to a file of its
// own unless output_fd is given; SIGPIPE as the caller leaves it unless ignored.
BatchRun run_batch(const std::vector<std::string>& arguments, const std::string& input = "",
              int output_fd = -1, bool ignore_sigpipe = false, bool one_processor = false) {
    const int in = memory_file(input), out = output_fd >= 0 ? output_fd : memory_file(""),
              err = memory_file("");
    std::vector<std::string> words{batch_binary};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
        if (one_processor) {
            cpu_set_t allowed;
            CPU_ZERO(&allowed);
            if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
                int first = 0;
                while (!CPU_ISSET(first, &allowed)) ++first;
                CPU_ZERO(&allowed);
                CPU_SET(first, &allowed);
                ::sched_setaffinity(0, sizeof allowed, &allowed);
            }
        }
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(batch_binary.c_str(), argv.data());
        ::_exit(127);
    }
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);
    BatchRun run{status_of(wait_status), output_fd >= 0 ? "" : contents(out), contents(err)};
    ::close(in);
    ::close(err);
    if (output_fd < 0) ::close(out);
    return run;
}

// A file of points with rejected lines, comments and carried fields among them.
std::string mixed_points(int count, int* rejected = nullptr) {
    std::string text = "# survey\n";
    unsigned state = 12345;
    auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 8) % 100000; };
    for (int i = 0; i < count; ++i) {
        const double lat = next() / 100000.0 * 170 - 85, lon = next() / 100000.0 * 380 - 200;
        if (i % 97 == 0 || i % 101 == 0) {
            text += i % 97 == 0 ? "91.5 10\n" : "4x.5 10 id\n";
            if (rejected != nullptr) ++*rejected;
        } else if (i % 89 == 0) {
            text += "# note " + std::to_string(i) + "\n\n";
        } else {
            text += std::to_string(lat) + (i % 2 ? "," : " ") + std::to_string(lon) + " p" +
                    std::to_string(i) + "\n";
        }
    }
    return text;
}

TEST(BatchCommand, HelpVersionAndUsageErrors) {
    const BatchRun help = run_batch({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* text : {"Usage: mapconv-batch [OPTION]... [FILE]...", "18 5038400.5 460935.44",
                             "45.5 75.5", "45 30 75 30", "--replies", "--strict", "--jobs",
                             "--progress", "Exit status: 0", "32-bit"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(run_batch({"--version"}).out, "mapconv-batch 1.0.0\n");
    struct Usage {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Usage usages[] = {
        {{}, "--from is required"},
        {{"-f", "grid"}, "grid not in {utm,degrees,minutes}"},
        {{"-f", "utm", "-o", "xml"}, "xml not in {row,csv,jsonl}"},
        {{"-f", "utm", "-j", "0"}, "--jobs"},
        {{"-f", "utm", "--frobnicate"}, "frobnicate"},
    };
    for (const Usage& u : usages) {
        const BatchRun r = run_batch(u.arguments, "45 75\n");
        EXPECT_EQ(r.status, 2) << u.message;
        EXPECT_NE(r.err.find(u.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << u.message;
    }
}

TEST(BatchCommand, ExitStatusesAndMessagesOfEachKindOfRun) {
    const BatchRun fine = run_batch({"-f", "degrees"}, "45.5 75.5\n");
    EXPECT_EQ(fine.status, 0);
    EXPECT_EQ(fine.err, "");
    const BatchRun rejected = run_batch({"-f", "degrees", "-", "-"}, "45.5 75.5\n91 0\n");
    EXPECT_EQ(rejected.status, 1);
    EXPECT_EQ(rejected.err, "<stdin>:2: latitude 91 not in -90 to 90\n"
                            "mapconv-batch: 1 point converted, 1 line rejected\n");
    const BatchRun missing = run_batch({"-f", "degrees", "/nonexistent/points.txt", "-"}, "45.5 75.5\n");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "mapconv-batch: /nonexistent/points.txt: No such file or directory\n");
    EXPECT_EQ(missing.out.size(), 69u);  // the other input still ran
    const BatchRun strict = run_batch({"-f", "utm", "--strict"}, "13 0 500000\n62 0 0\n13 0 500000\n");
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.out.size(), 69u);
    const BatchRun reply = run_batch({"-f", "utm", "--replies"}, "13\n4427547.5\n500000\nx\n");
    EXPECT_EQ(reply.status, 1);
    EXPECT_EQ(reply.err, "<stdin>:4:\nrun-time error F6101: READ(CON)\n"
                         "- invalid character in integer\n"
                         "mapconv-batch: 1 point converted, 1 line rejected\n");
}

TEST(BatchCommand, AFullDiskIsReportedNotLost) {
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    for (const std::string& input : {std::string("45.5 75.5\n"), mixed_points(30000)}) {
        const BatchRun r = run_batch({"-f", "degrees"}, input, full);
        EXPECT_EQ(r.status, 2);
        // The messages of rejected lines may come first; the failure is the last word.
        const std::string failure = "mapconv-batch: standard output: No space left on device\n";
        ASSERT_GE(r.err.size(), failure.size());
        EXPECT_EQ(r.err.substr(r.err.size() - failure.size()), failure);
    }
    ::close(full);
}

// "| head -1": the reader goes away; the filter ends by SIGPIPE, quietly, as filters do.
// With SIGPIPE ignored it says so and fails instead of writing into nothing.
TEST(BatchCommand, AClosedPipeEndsTheRun) {
    for (const bool ignored : {false, true}) {
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        std::string points;
        for (int i = 0; i < 200000; ++i) points += "45.5 75.5\n";
        const int input = memory_file(points);
        const int err = memory_file("");
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
            ::dup2(input, 0);
            ::dup2(pipe_fds[1], 1);
            ::dup2(err, 2);
            ::close(pipe_fds[0]);
            ::execl(batch_binary.c_str(), batch_binary.c_str(), "-f", "degrees", nullptr);
            ::_exit(127);
        }
        ::close(pipe_fds[1]);
        std::string first;
        for (char c; first.find('\n') == std::string::npos && ::read(pipe_fds[0], &c, 1) == 1;) first += c;
        ::close(pipe_fds[0]);
        int wait_status = 0;
        ::waitpid(pid, &wait_status, 0);
        EXPECT_EQ(first.size(), 69u);
        if (ignored) {
            EXPECT_EQ(status_of(wait_status), 2);
            EXPECT_NE(contents(err).find("mapconv-batch: standard output: Broken pipe\n"),
                      std::string::npos);
        } else {
            EXPECT_EQ(status_of(wait_status), 128 + SIGPIPE);
            EXPECT_EQ(contents(err), "");
        }
        ::close(input);
        ::close(err);
    }
}

// On a machine with fewer processors than jobs, TBB cut the arena down and said so on
// standard error, so the messages of -j 8 differed from those of -j 1.
TEST(BatchCommand, MoreJobsThanProcessorsAddNothingToTheMessages) {
    const std::string input = mixed_points(2000);
    const BatchRun one = run_batch({"-f", "degrees", "-j", "1"}, input, -1, false, true);
    const BatchRun eight = run_batch({"-f", "degrees", "-j", "8"}, input, -1, false, true);
    EXPECT_EQ(one.err, eight.err);
    EXPECT_TRUE(one.out == eight.out);
}

TEST(BatchCommand, EveryNumberOfJobsGivesTheSameBytes) {
    int rejected = 0;
    const std::string input = mixed_points(120000, &rejected);
    for (const char* format : {"row", "csv", "jsonl"}) {
        const BatchRun one = run_batch({"-f", "degrees", "-o", format, "-j", "1"}, input);
        const BatchRun eight = run_batch({"-f", "degrees", "-o", format, "-j", "8"}, input);
        EXPECT_EQ(one.status, 1) << format;
        EXPECT_EQ(eight.status, 1) << format;
        EXPECT_TRUE(one.out == eight.out) << format;
        EXPECT_TRUE(one.err == eight.err) << format;
        EXPECT_GT(one.out.size(), 100000u * 50);
        const std::string summary = " points converted, " + std::to_string(rejected) +
                                    " lines rejected\n";
        EXPECT_EQ(one.err.substr(one.err.size() - summary.size()), summary);
    }
}

// On a terminal, for an input file of more than 1 MB, the bar is drawn and then erased;
// never under CI.
TEST(BatchCommand, TheProgressBarShowsOnATerminalAndGoes) {
    std::string input;
    while (input.size() < 2'000'000) input += "# a comment line of some length, skipped in CSV\n45.5 75.5\n";
    for (const bool ci : {false, true}) {
        e2e::SessionOptions options;
        options.program = batch_binary;
        options.arguments = {"-f", "degrees", "-o", "csv", "-j", "2"};
        options.stdin_text = input;
        options.capture_stdout = true;
        options.capture_stderr = false;
        if (ci) {
            options.set_environment = {{"CI", "true"}};
        } else {
            options.unset_environment = {"CI"};
        }
        e2e::Session s(options);
        ASSERT_EQ(s.wait_exit(), 0);
        s.wait_until([] { return false; }, std::chrono::milliseconds(200));  // the last bytes
        const bool drawn = s.raw_output().find("% [") != std::string::npos &&
                           s.raw_output().find(" points/s, ") != std::string::npos;
        EXPECT_EQ(drawn, !ci) << s.raw_output().substr(0, 200);
        EXPECT_EQ(s.row_text(0), std::string(80, ' '));  // erased
        EXPECT_EQ(s.standard_output().substr(0, 5), "line,");
    }
}

// Typed at a terminal, each line is answered before the next is typed, not at the end.
TEST(BatchCommand, LinesTypedAtATerminalAreAnsweredAtOnce) {
    struct Case {
        std::vector<std::string> arguments;
        std::string typed;
    };
    for (const Case& c : {Case{{"-f", "degrees", "-j", "1"}, "45.5 75.5\r"},
                          Case{{"-f", "degrees"}, "45.5 75.5\r"},
                          Case{{"-f", "degrees", "--replies"}, "45.5\r75.5\r"}}) {
        e2e::SessionOptions options;
        options.program = batch_binary;
        options.arguments = c.arguments;
        e2e::Session s(options);
        s.send_bytes(c.typed);
        EXPECT_TRUE(s.wait_for_text("18     5038400    460935", std::chrono::seconds(5)))
            << c.arguments.back() << "\n" << s.screen_dump();
        EXPECT_TRUE(s.running());
        s.send_bytes("\x04");  // Ctrl-D: the end of the input
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

// The options for data from elsewhere, through the command line: named in --help with the
// default convention, refused where they cannot hold, and a spreadsheet's export read.
TEST(BatchCommand, OptionsForDataFromElsewhere) {
    const BatchRun help = run_batch({"--help"});
    for (const char* text : {"--east", "--lon-lat", "--header", "--columns NAME,...",
                             "north and west positive and the latitude first,\nstays the default", "33.9S"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
    struct Usage {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Usage usages[] = {
        {{"-f", "degrees", "--columns", "lat"}, "mapconv-batch: --columns: -f degrees takes 2 names, not 1\n"},
        {{"-f", "utm", "--columns", "a,b"}, "mapconv-batch: --columns: -f utm takes 3 names, not 2\n"},
        {{"-f", "degrees", "--replies", "--header"}, "mapconv-batch: --header and --columns are not for --replies\n"},
    };
    for (const Usage& u : usages) {
        const BatchRun r = run_batch(u.arguments, "45 75\n");
        EXPECT_EQ(r.status, 2) << u.message;
        EXPECT_EQ(r.err, u.message);
        EXPECT_EQ(r.out, "");
    }
    const BatchRun export_csv = run_batch({"-f", "degrees", "--east", "--lon-lat", "--columns", "Lon,Lat", "-o", "csv"},
                                          "\xEF\xBB\xBFName,Lat,Lon\r\n\"Pier, north\",45.5,-75.5\r\nCape,33.9S,18.4E\r\n");
    EXPECT_EQ(export_csv.status, 0) << export_csv.err;
    EXPECT_NE(export_csv.out.find("\n2,18,5038400.5,460935.44,-75.5,45.5,-75,-30,45,30,W,N,,\n"), std::string::npos)
        << export_csv.out;
    EXPECT_NE(export_csv.out.find("\n3,34,-3753918,259577.25,18.4,-33.9,18,23.999977,-33,-54.00009,E,S,,\n"), std::string::npos) << export_csv.out;
}

}  // namespace
