// mapconv-batch as a user runs it: options, exit statuses, pipes that close, a full disk,
// the same bytes for every number of jobs, and the progress bar on a terminal.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
        {{"-f", "utm", "-j", "x"}, "Value x not in range 1 to 1024"},
        {{"-f", "utm", "-f", "degrees"}, "--from"},
    };
    for (const Usage& u : usages) {
        const BatchRun r = run_batch(u.arguments, "45 75\n");
        EXPECT_EQ(r.status, 2) << u.message;
        EXPECT_NE(r.err.find(u.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << u.message;
        // Each line says whose message it is, CLI11's own words too.
        for (std::size_t at = 0; at < r.err.size(); at = r.err.find('\n', at) + 1) {
            EXPECT_EQ(r.err.compare(at, 15, "mapconv-batch: "), 0) << r.err;
        }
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

// A caller that closed standard input or error: the program's own pipe must not take
// their place, where it was read as the input (and swallowed SIGTERM's wake-up, so the
// run hung for good).
TEST(BatchCommand, ClosedStandardDescriptorsAreNotTheProgramsOwn) {
    for (const int closed : {0, 2}) {
        SCOPED_TRACE(closed);
        const int input = memory_file("45 75\n");
        const int out = memory_file("");
        const int err = memory_file("");
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(input, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::close(closed);
            ::execl(batch_binary.c_str(), batch_binary.c_str(), "-f", "degrees", nullptr);
            ::_exit(127);
        }
        int wait_status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        pid_t ended = 0;
        while ((ended = ::waitpid(pid, &wait_status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            ::usleep(10000);
        }
        if (ended == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wait_status, 0);
            ADD_FAILURE() << "still running after 20 s";
        }
        if (closed == 0) {
            EXPECT_EQ(status_of(wait_status), 2);
            EXPECT_EQ(contents(err), "mapconv-batch: <stdin>: Bad file descriptor\n");
        } else {
            EXPECT_EQ(status_of(wait_status), 0);
            EXPECT_EQ(contents(out).substr(0, 6), "  18  ");
        }
        ::close(input);
        ::close(out);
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
        EXPECT_EQ(s.standard_output().substr(0, 10), "file,line,");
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

// A name is anyone's to choose: escape sequences (a window title, colours, a cleared
// screen) and line breaks in file names and arguments reach standard error escaped, the way
// a value from a line is, and each message stays one line.
TEST(BatchCommand, HostileNamesReachStandardErrorEscaped) {
    char directory[] = "/tmp/mapconv-batch-names-XXXXXX";
    ASSERT_NE(::mkdtemp(directory), nullptr);
    const std::string hostile = "esc\x1b]0;TITLE\x07\x1b[31mred\nline\x9b" "2J\\.txt";
    const std::string shown = "esc\\x1b]0;TITLE\\x07\\x1b[31mred\\x0aline\\x9b2J\\\\.txt";
    const std::string path = std::string(directory) + "/" + hostile;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string_view lines = "91 0\n45 75\n4\x1bx 1\n";
    ASSERT_EQ(::write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ::close(fd);
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> messages;  // each on standard error
    };
    const std::string dir = directory;
    const Case cases[] = {
        {{"-f", "degrees", path},
         {"\n" + dir + "/" + shown + ":1: latitude 91", "\n" + dir + "/" + shown + ":3: F6103", "\"4\\x1bx\""}},
        {{"-f", "degrees", "--replies", path}, {dir + "/" + shown + ":"}},
        {{"-f", "degrees", path + ".missing"}, {"mapconv-batch: " + dir + "/" + shown + ".missing: "}},
        {{"-f", "\x1b[2J\x1b]0;x\x07"}, {"\\x1b[2J\\x1b]0;x\\x07 not in {utm,degrees,minutes}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const BatchRun r = run_batch(c.arguments);
        const std::string err = "\n" + r.err;
        EXPECT_NE(r.status, 0);
        for (const char byte : r.err) {
            const auto b = static_cast<unsigned char>(byte);
            EXPECT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7F)) << "raw byte " << int(b) << " in " << r.err;
        }
        for (const std::string& message : c.messages) {
            EXPECT_NE(err.find(message), std::string::npos) << "want " << message << "\n" << r.err;
        }
    }
    ::unlink(path.c_str());
    ::rmdir(directory);
}

// The filter as a child with pipes on both sides, as a coprocess is.
class Coprocess {
public:
    explicit Coprocess(const std::vector<std::string>& arguments) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        std::vector<std::string> words{batch_binary};
        words.insert(words.end(), arguments.begin(), arguments.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (std::string& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            for (const int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
            ::execv(batch_binary.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~Coprocess() {
        close_input();
        if (pid_ > 0) finish();
    }
    void send(const std::string& text) { ASSERT_EQ(::write(to_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
    void close_input() {
        if (to_ >= 0) ::close(to_);
        to_ = -1;
    }
    // What has come out by the time it holds lines lines, or the deadline passed.
    std::string lines_within(std::size_t lines, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (static_cast<std::size_t>(std::count(got_.begin(), got_.end(), '\n')) < lines) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{from_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[65536];
            const ssize_t n = ::read(from_, buffer, sizeof buffer);
            if (n <= 0) break;
            got_.append(buffer, static_cast<std::size_t>(n));
        }
        std::string text;
        text.swap(got_);
        return text;
    }
    // Reading ends first: a child that still writes then ends instead of waiting forever.
    int finish() {
        if (from_ >= 0) ::close(from_);
        from_ = -1;
        int wait_status = 0;
        ::waitpid(pid_, &wait_status, 0);
        pid_ = -1;
        return status_of(wait_status);
    }

private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string got_;
};

// A line is answered as soon as it has come, on a pipe as on a terminal: the input stays
// open while the answer is awaited, as a coprocess's does, and a burst of lines before
// a pause is answered in full during the pause.
TEST(BatchCommand, APipeThatPausesIsAnsweredLineByLine) {
    struct Case {
        std::vector<std::string> arguments;
        std::string point;   // one point's lines
        std::size_t header;  // lines before the first record
    };
    const Case cases[] = {
        {{"-f", "degrees", "-j", "1"}, "45.5 75.5\n", 0},
        {{"-f", "degrees", "-o", "csv", "-j", "4"}, "45.5 75.5\n", 1},
        {{"-f", "utm", "-o", "jsonl"}, "18 5038400.5 460935.44\n", 0},
        {{"-f", "degrees", "--replies"}, "45.5\n75.5\n", 0},
    };
    for (const Case& c : cases) {
        Coprocess co(c.arguments);
        std::size_t header = c.header;  // comes with the first answer
        for (const std::size_t burst : {1, 1000, 1}) {
            std::string lines;
            for (std::size_t i = 0; i < burst; ++i) lines += c.point;
            co.send(lines);
            const std::string answer = co.lines_within(header + burst, std::chrono::seconds(10));
            EXPECT_EQ(static_cast<std::size_t>(std::count(answer.begin(), answer.end(), '\n')),
                      header + burst)
                << c.arguments[1] << " " << burst << ": " << answer.substr(0, 200);
            header = 0;
        }
        co.close_input();
        EXPECT_EQ(co.lines_within(1, std::chrono::seconds(5)), "");
        EXPECT_EQ(co.finish(), 0);
    }
}

// A file of n points in the degree form, each line unlike the others.
std::string numbered_points(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += std::to_string(i % 170 - 85) + "." + std::to_string(i % 1000) + " " +
                std::to_string(i % 359 - 179) + ".5 id" + std::to_string(i) + "\n";
    }
    return text;
}

bool is_whole_prefix(const std::string& part, const std::string& full) {
    return (part.empty() || part.back() == '\n') && part.size() <= full.size() &&
           full.compare(0, part.size(), part) == 0;
}

// SIGTERM, SIGINT or SIGHUP at any moment: the record in hand is finished and the run
// dies by the signal, so what was written is the start of the full output, whole lines.
TEST(BatchCommand, ASignalMidRunLeavesWholeRecords) {
    const int input = memory_file(numbered_points(600000));
    struct Case {
        int signal;
        const char* format;
        const char* jobs;
        off_t after;  // bytes out before the signal
    };
    const Case cases[] = {
        {SIGTERM, "row", "1", 1 << 20},  {SIGINT, "jsonl", "4", 8 << 20},
        {SIGHUP, "csv", "2", 0},         {SIGTERM, "jsonl", "1", 20 << 20},
        {SIGINT, "row", "8", 3 << 20},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> arguments{"-f", "degrees", "-o", c.format, "-j", c.jobs};
        ::lseek(input, 0, SEEK_SET);
        const int full_out = memory_file("");
        const pid_t whole = ::fork();
        if (whole == 0) {
            ::dup2(input, 0);
            ::dup2(full_out, 1);
            ::execl(batch_binary.c_str(), batch_binary.c_str(), "-f", "degrees", "-o", c.format,
                    "-j", c.jobs, nullptr);
            ::_exit(127);
        }
        ::waitpid(whole, nullptr, 0);
        const std::string full = contents(full_out);
        ::close(full_out);

        ::lseek(input, 0, SEEK_SET);
        const int out = memory_file("");
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(input, 0);
            ::dup2(out, 1);
            ::execl(batch_binary.c_str(), batch_binary.c_str(), "-f", "degrees", "-o", c.format,
                    "-j", c.jobs, nullptr);
            ::_exit(127);
        }
        struct stat st {};
        while (::fstat(out, &st) == 0 && st.st_size < c.after) ::usleep(200);
        ::kill(pid, c.signal);
        int wait_status = 0;
        ::waitpid(pid, &wait_status, 0);
        EXPECT_EQ(status_of(wait_status), 128 + c.signal) << c.format << " " << c.after;
        const std::string part = contents(out);
        ::close(out);
        EXPECT_LT(part.size(), full.size()) << c.format;
        EXPECT_TRUE(is_whole_prefix(part, full)) << c.format << " " << part.size();
    }
    ::close(input);
}

// A write that fails part way into a file leaves the file cut back to its last whole
// record: a file size limit (SIGXFSZ ignored, so the write comes up short with EFBIG),
// and a small full tmpfs where one can be mounted.
TEST(BatchCommand, AFileThatFillsUpEndsWithAWholeRecord) {
    const std::string input = numbered_points(40000);
    const char* const formats[] = {"row", "csv", "jsonl"};
    std::vector<std::string> full;
    for (const char* f : formats) full.push_back(run_batch({"-f", "degrees", "-o", f}, input).out);

    for (std::size_t i = 0; i < std::size(formats); ++i) {
        const int out = memory_file("");
        const int in = memory_file(input), err = memory_file("");
        constexpr rlim_t limit = 1000003;  // in the middle of some record
        const pid_t pid = ::fork();
        if (pid == 0) {
            const rlimit size{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
            std::signal(SIGXFSZ, SIG_IGN);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::execl(batch_binary.c_str(), batch_binary.c_str(), "-f", "degrees", "-o", formats[i],
                    "-j", "3", nullptr);
            ::_exit(127);
        }
        int wait_status = 0;
        ::waitpid(pid, &wait_status, 0);
        EXPECT_EQ(status_of(wait_status), 2);
        const std::string part = contents(out);
        EXPECT_GT(part.size(), limit - 2000) << formats[i];
        EXPECT_LE(part.size(), limit);
        EXPECT_TRUE(is_whole_prefix(part, full[i])) << formats[i] << " " << part.size();
        EXPECT_EQ(contents(err), "mapconv-batch: standard output: File too large\n");
        for (const int fd : {in, out, err}) ::close(fd);
    }

    char directory[] = "/tmp/mapconv-full-XXXXXX";
    ASSERT_NE(::mkdtemp(directory), nullptr);
    if (::mount("tmpfs", directory, "tmpfs", 0, "size=1m") != 0) {
        std::printf("no tmpfs to fill here (%s): the file size limit stood in for it\n", std::strerror(errno));
        ::rmdir(directory);
        return;
    }
    const std::string path = std::string(directory) + "/out";
    const int out = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    const BatchRun r = run_batch({"-f", "degrees", "-o", "csv"}, input, out);
    const std::string part = contents(out);
    ::close(out);
    ::umount(directory);
    ::rmdir(directory);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "mapconv-batch: standard output: No space left on device\n");
    EXPECT_GT(part.size(), 900000u);
    EXPECT_TRUE(is_whole_prefix(part, full[1])) << part.size();
}

// Several inputs: each record says which input it came from, and its line in that input.
TEST(BatchCommand, EachRecordNamesItsInput) {
    char directory[] = "/tmp/mapconv-files-XXXXXX";
    ASSERT_NE(::mkdtemp(directory), nullptr);
    const std::string a = std::string(directory) + "/a,1.txt", b = std::string(directory) + "/b.txt";
    std::ofstream(a) << "45.5 75.5\n91 0\n";
    std::ofstream(b) << "# c\n45.5 75.5\n";
    const BatchRun csv = run_batch({"-f", "degrees", "-o", "csv", a, "-", b}, "1 1\n");
    const BatchRun json = run_batch({"-f", "degrees", "-o", "jsonl", a, "-", b}, "1 1\n");
    std::vector<std::string> csv_places, json_places;
    for (std::size_t at = csv.out.find('\n') + 1; at < csv.out.size(); at = csv.out.find('\n', at) + 1) {
        const std::size_t quote = csv.out.find("\",", at + 1);
        const std::size_t comma = csv.out.find(',', csv.out[at] == '"' ? quote + 1 : at);
        csv_places.push_back(csv.out.substr(at, csv.out.find(',', comma + 1) - at));
    }
    for (std::size_t at = 0; at < json.out.size(); at = json.out.find('\n', at) + 1) {
        json_places.push_back(json.out.substr(at, json.out.find(",\"zone\"", at) - at).substr(0, json.out.find(",\"error\"", at) - at));
    }
    const std::vector<std::string> expected_csv{"\"" + a + "\",1", "\"" + a + "\",2", "-,1", b + ",2"};
    const std::vector<std::string> expected_json{
        "{\"file\":\"" + a + "\",\"line\":1", "{\"file\":\"" + a + "\",\"line\":2",
        "{\"file\":\"-\",\"line\":1", "{\"file\":\"" + b + "\",\"line\":2"};
    EXPECT_EQ(csv_places, expected_csv) << csv.out;
    EXPECT_EQ(json_places, expected_json) << json.out;
    ::unlink(a.c_str());
    ::unlink(b.c_str());
    ::rmdir(directory);
}

// --mark-rejected: one output line for each input line, so paste lines them up.
TEST(BatchCommand, MarkedRowsLineUpWithTheInput) {
    int rejected = 0;
    const std::string input = mixed_points(3000, &rejected) + "45.5 75.5 " +
                              std::string(1100000, 'x') + "\n4x 1\n";  // too long; unreadable
    rejected += 2;
    const BatchRun marked = run_batch({"-f", "degrees", "--mark-rejected", "-j", "4"}, input);
    const BatchRun plain = run_batch({"-f", "degrees"}, input);
    EXPECT_EQ(marked.status, 1);
    EXPECT_EQ(marked.err, plain.err);
    std::size_t in_at = 0, out_at = 0, markers = 0, lines = 0;
    while (in_at < input.size()) {
        const std::size_t in_end = input.find('\n', in_at), out_end = marked.out.find('\n', out_at);
        ASSERT_NE(out_end, std::string::npos) << "line " << lines + 1;
        const std::string_view row(marked.out.data() + out_at, out_end - out_at);
        const std::string_view line(input.data() + in_at, in_end - in_at);
        const bool bad = line.substr(0, 2) == "91" || line.substr(0, 2) == "4x" || line.size() > 1000000;
        EXPECT_EQ(row.substr(0, 1) == "*", bad) << lines + 1 << ": " << line.substr(0, 40);
        markers += row.substr(0, 1) == "*";
        if (bad && line.size() < 100) {
            EXPECT_EQ(row, line.find(" id") != std::string_view::npos ? "* id" : "*");
        }
        in_at = in_end + 1;
        out_at = out_end + 1;
        ++lines;
    }
    EXPECT_EQ(out_at, marked.out.size());
    EXPECT_EQ(markers, static_cast<std::size_t>(rejected));
}

// The chunks in flight hold a fixed budget, whatever -j and the lengths of the lines.
TEST(BatchCommand, MemoryStaysWithinItsBoundAtAThousandJobs) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory is no measure of the program's";
#endif
    // The inputs are made straight into files: a forked child starts with the pages of
    // its parent, and the peak it reports would be the test's own.
    const auto make = [](int lines, const std::string& line) {
        const int fd = memory_file("");
        std::string block;
        for (int i = 0; i < lines; ++i) {
            block += line;
            if (block.size() > (1 << 20) || i + 1 == lines) {
                EXPECT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
                block.clear();
            }
        }
        block.shrink_to_fit();
        ::lseek(fd, 0, SEEK_SET);
        return fd;
    };
    const int inputs[] = {make(120, "45.5 75.5 " + std::string(1000000, '\x01') + "\n"),
                          make(1000000, "1 1\n")};
    constexpr long bound_kib = 80 * 1024;
    for (const int in : inputs) {
        std::ifstream status("/proc/self/status");
        long own_kib = 0;
        for (std::string word; status >> word;) {
            if (word == "VmRSS:") status >> own_kib;
        }
        ASSERT_LT(own_kib, bound_kib / 2) << "the test's own pages would hide the program's";
        const int out = ::open("/dev/null", O_WRONLY);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::execl(batch_binary.c_str(), batch_binary.c_str(), "-f", "degrees", "-o", "jsonl",
                    "-j", "1024", nullptr);
            ::_exit(127);
        }
        int wait_status = 0;
        rusage usage {};
        ::wait4(pid, &wait_status, 0, &usage);
        EXPECT_EQ(status_of(wait_status), 0);
        EXPECT_LT(usage.ru_maxrss, bound_kib);
        ::close(in);
        ::close(out);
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
    EXPECT_NE(export_csv.out.find("\n-,2,18,5038400.5,460935.44,-75.5,45.5,-75,-30,45,30,W,N,,\n"), std::string::npos)
        << export_csv.out;
    EXPECT_NE(export_csv.out.find("\n-,3,34,-3753918,259577.25,18.4,-33.9,18,23.999977,-33,-54.00009,E,S,,\n"), std::string::npos) << export_csv.out;
}

}  // namespace
