/*
 * Runs a program on a pseudo-terminal, feeds its output to a libvterm screen, and answers
 * questions about text, colours, cursor and process state. The constructor forks the child and
 * then builds the emulator; from there the screen, the captured pipes and the exit status move
 * forward only in pump, which the waiting methods reach through wait_until. Keys travel the other
 * way: libvterm encodes them and hands the bytes to on_output, which writes them to the master.
 * Queries about the screen therefore show what the last pump read, so a test waits first and looks
 * afterwards. A separate function runs the program with no controlling terminal at all, and the
 * last helpers recognise certain finished screens.
 */
#include "pty_session.hpp"

#include "platform/cp437.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Reads errno, so it has to come straight after the failed call, before another call can change
// it.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The lead byte alone decides the length, and nothing is validated; a sequence cut off by the end
// of the text yields the bits read so far. Example: C3 A9 has one extra byte, C3 & 1F is 3, and 3
// << 6 | 29 gives E9.
std::vector<std::uint32_t> decode_utf8(std::string_view text) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        std::uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k) {
            cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Folds both kinds of ending into one number the way a shell does: death by SIGKILL (9) becomes
// 137. A plain exit with 137 looks the same, which is why reap also records the signal by itself.
int decode_status(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

// The environment of the child, made before fork: after it only async-signal-safe calls.
struct ChildEnvironment {
    std::vector<std::string> entries;
    // These point into the strings of entries, so they are filled last: a later change to entries
    // could move the characters and leave them dangling.
    std::vector<char*> pointers;

    ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& set,
                     const std::vector<std::string>& unset) {
        auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
        // Inherited variables with these names are dropped, so the caller's own terminal size,
        // language and colour wishes do not reach the child unless set brings them back.
        std::vector<std::string> removed = {"LINES", "COLUMNS", "LC_ALL", "LANG", "LANGUAGE", "TERM",
                                            "NO_COLOR", "TRQPRG", "TRQSNO", "TRQDSP", "ESCDELAY",
                                            "TMUX", "STY"};
        removed.insert(removed.end(), unset.begin(), unset.end());
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view entry = *e;
            if (std::find(removed.begin(), removed.end(), name_of(entry)) == removed.end()) {
                entries.emplace_back(entry);
            }
        }
        entries.emplace_back("LC_ALL=C.UTF-8");
        for (const auto& [name, value] : set) {
            // Erasing before adding keeps each name from set single, and the last pair wins:
            // TERM=a followed by TERM=b leaves only TERM=b. As this runs after LC_ALL is added,
            // set can replace that too.
            std::erase_if(entries, [&](const std::string& e) { return name_of(e) == name; });
            entries.push_back(name + "=" + value);
        }
        for (std::string& e : entries) pointers.push_back(e.data());
        pointers.push_back(nullptr);
    }
};

}  // namespace

std::string mapconv_binary() { return MAPCONV_BINARY; }

// Strings, argument vector and environment are all built before the fork, so the child only has to
// read them. The emulator comes after it, because only the parent needs one.
Session::Session(SessionOptions options) : rows_(options.rows), columns_(options.columns) {
    // TERM goes first so that a TERM in set_environment, coming later, overrides it.
    std::vector<std::pair<std::string, std::string>> set = {{"TERM", options.term}};
    set.insert(set.end(), options.set_environment.begin(), options.set_environment.end());
    ChildEnvironment environment(set, options.unset_environment);
    std::string program = options.program.empty() ? mapconv_binary() : options.program;
    // The pointers refer to program and to the strings in options.arguments; neither may change
    // between here and execve.
    std::vector<char*> argv{program.data()};
    for (std::string& argument : options.arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::string stdin_path;
    if (options.stdin_text) {
        char name[] = "/tmp/mapconv-e2e-stdin-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) fail("mkstemp");
        const std::string& text = *options.stdin_text;
        if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) fail("write stdin file");
        ::close(fd);
        // Remembered for the destructor, which unlinks it. The child opens the file by its path
        // after the fork, so it cannot be removed right here.
        stdin_file_ = name;
        stdin_path = name;
    } else if (options.stdin_path) {
        stdin_path = *options.stdin_path;
    }

    int error_pipe[2];
    // Close-on-exec removes the original ends at execve, while the dup2 copies on the standard
    // descriptors lose the flag and stay. If stderr is not captured, the pipe has no writer left
    // after exec and simply reads as ended.
    if (::pipe2(error_pipe, O_CLOEXEC) != 0) fail("pipe");
    int output_pipe[2] = {-1, -1};
    if (options.capture_stdout && ::pipe2(output_pipe, O_CLOEXEC) != 0) fail("pipe");

    // The size is given to openpty so that the child finds the right dimensions from its very
    // first query.
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) fail("openpty");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::tcgetattr(slave, &initial_settings_);

    // Carries the process id of the job from the session leader back to the parent, which is not
    // the job's direct parent and could not learn it from fork.
    int job_pipe[2] = {-1, -1};
    if (options.as_job && ::pipe2(job_pipe, O_CLOEXEC) != 0) fail("pipe");

    pid_ = ::fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
        const rlimit no_core{0, 0};  // a death by SIGQUIT leaves no core file behind
        ::setrlimit(RLIMIT_CORE, &no_core);
        // The caller's own dispositions pass through exec: a suite started in the
        // background would hand on SIGINT and SIGQUIT ignored.
        sigset_t none;
        // The signal mask survives exec as well, so a signal blocked in the caller would otherwise
        // stay blocked in the program.
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) {
            ::signal(number, SIG_DFL);
        }
        // Has to follow the reset above, which would undo it. An ignored signal stays ignored
        // across exec, so the program starts with it that way.
        for (int number : options.ignored_signals) ::signal(number, SIG_IGN);
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        // The child now leads a new session with this terminal as its controlling one; setsid had
        // to come first, since only a session leader without a terminal may take one.
        int in = slave;
        if (!stdin_path.empty()) {
            in = ::open(stdin_path.c_str(), O_RDONLY);
            // The exit codes tell the failures apart: 126 for standard input that cannot be
            // opened, 127 for a failed execve, 125 for a job whose end the leader could not pass
            // on.
            if (in < 0) ::_exit(126);
        }
        ::dup2(in, STDIN_FILENO);
        ::dup2(output_pipe[1] >= 0 ? output_pipe[1] : slave, STDOUT_FILENO);
        ::dup2(options.capture_stderr ? error_pipe[1] : slave, STDERR_FILENO);
        // If the slave itself landed on 0, 1 or 2, closing it would take away a standard
        // descriptor that was just set up.
        if (slave > STDERR_FILENO) ::close(slave);
        // Comes after the dup2 calls, so even standard descriptors can be closed for the program.
        for (int fd : options.closed_descriptors) ::close(fd);
        if (options.as_job) {
            // The first child stays behind as session leader, in the role of a shell, and the
            // program runs in a process group of its own. That group has a parent in the same
            // session, so it is not orphaned and the terminal's stop signals can stop it.
            const pid_t job = ::fork();
            if (job == 0) {
                // In the foreground of the terminal as a shell puts a job there.
                sigset_t ttou;
                // After setpgid the job is in a background group, and tcsetpgrp from there raises
                // SIGTTOU, which would stop the job before it ever reached execve.
                sigemptyset(&ttou);
                sigaddset(&ttou, SIGTTOU);
                ::sigprocmask(SIG_BLOCK, &ttou, nullptr);
                ::setpgid(0, 0);
                // Opened by name because the slave may be closed by now and the standard
                // descriptors may all be redirected.
                const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
                ::tcsetpgrp(tty, ::getpgrp());
                ::close(tty);
                ::sigprocmask(SIG_UNBLOCK, &ttou, nullptr);
                ::execve(program.c_str(), argv.data(), environment.pointers.data());
                ::_exit(127);
            }
            [[maybe_unused]] const auto sent = ::write(job_pipe[1], &job, sizeof job);
            // The leader ends as its job ends: the same status, or the same signal.
            int raw = 0;
            // Without WUNTRACED this returns only when the job ends, so a job that is merely
            // stopped keeps its leader waiting.
            while (::waitpid(job, &raw, 0) < 0 && errno == EINTR) {
            }
            if (WIFSIGNALED(raw)) ::kill(::getpid(), WTERMSIG(raw));
            ::_exit(WIFEXITED(raw) ? WEXITSTATUS(raw) : 125);
        }
        ::execve(program.c_str(), argv.data(), environment.pointers.data());
        ::_exit(127);
    }
    // The parent's write end is closed before the read, so a leader that dies early gives end of
    // file and a failure here instead of a read that never returns.
    if (options.as_job) {
        ::close(job_pipe[1]);
        if (::read(job_pipe[0], &job_pid_, sizeof job_pid_) != sizeof job_pid_) fail("job pid");
        ::close(job_pipe[0]);
    }
    // Held open here: the child may leave its terminal on no standard descriptor (input and
    // output redirected) and reopen it as /dev/tty; the master would read EIO in between.
    slave_ = slave;
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // A pidfd becomes readable when the process ends, which lets pump wait for output and exit in
    // one poll. If the kernel refuses it, the value is -1 and pump asks at short intervals
    // instead.
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    ::close(error_pipe[1]);
    // The parent has just closed its own write end; while that stayed open, this end would never
    // read end of file and drain_child_streams could not finish.
    stderr_fd_ = error_pipe[0];
    if (output_pipe[1] >= 0) {
        ::close(output_pipe[1]);
        stdout_fd_ = output_pipe[0];
    }

    vt_ = vterm_new(rows_, columns_);
    vterm_set_utf8(vt_, 1);
    // libvterm keeps this pointer, and below also the address of callbacks_, so the session must
    // stay at the same address for as long as the emulator lives.
    vterm_output_set_callback(vt_, &Session::on_output, this);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.bell = &Session::on_bell;
    callbacks_.settermprop = &Session::on_settermprop;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    // Without this libvterm has no second buffer and does not follow a switch to the alternate
    // screen. The reset comes last and puts the emulator into its defined starting state.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

Session::~Session() {
    if (running() && pid_ > 0) {
        // The job is killed first, as the death of the leader alone need not end it. SIGKILL
        // cannot be caught, so the blocking reap that follows comes to an end.
        if (job_pid_ > 0) ::kill(job_pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        reap(true);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    if (pidfd_ >= 0) ::close(pidfd_);
    if (stderr_fd_ >= 0) ::close(stderr_fd_);
    if (stdout_fd_ >= 0) ::close(stdout_fd_);
    if (vt_ != nullptr) vterm_free(vt_);
    if (!stdin_file_.empty()) ::unlink(stdin_file_.c_str());
}

int Session::on_bell(void* user) {
    ++static_cast<Session*>(user)->bells_;
    return 1;
}

int Session::on_settermprop(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Session*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) self->alternate_screen_ = value->boolean != 0;
    return 1;
}

// Called for encoded keys and also for the emulator's answers to terminal queries; the latter
// happens inside vterm_input_write, in the middle of read_master.
void Session::on_output(const char* bytes, std::size_t length, void* user) {
    auto* self = static_cast<Session*>(user);
    self->send_bytes(std::string_view(bytes, length));
}

void Session::send_bytes(std::string_view bytes) {
    // One write may take only part of the bytes, so the rest is sent in further rounds. On an
    // error other than EINTR the remainder is dropped without a report.
    while (!bytes.empty() && master_open_) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void Session::reap(bool block) {
    // Once a status is recorded the child is not waited for again: its number is free after the
    // first success and may belong to another process.
    if (exit_status_ || pid_ <= 0) return;
    int raw = 0;
    pid_t got;
    do {
        got = ::waitpid(pid_, &raw, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    // With WNOHANG a child that still runs gives 0, and nothing is recorded.
    if (got == pid_) {
        exit_status_ = decode_status(raw);
        if (WIFSIGNALED(raw)) exit_signal_ = WTERMSIG(raw);
    }
}

// What the child wrote to its pipes; after its exit, everything up to the end.
void Session::drain_child_streams() {
    for (int* fd : {&stderr_fd_, &stdout_fd_}) {
        if (*fd < 0) continue;
        std::string& sink = fd == &stderr_fd_ ? stderr_ : stdout_;
        for (;;) {
            pollfd p{*fd, POLLIN, 0};
            // While the child runs, the timeout is 0 and pump is not held up. After its exit, up
            // to a second is allowed for end of file, since another process may still hold the
            // write end.
            if (::poll(&p, 1, exit_status_ ? 1000 : 0) <= 0) break;
            char buffer[4096];
            const ssize_t n = ::read(*fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // The -1 stored here marks the stream as finished; pump then leaves it out of its poll
            // and wait_until counts it as ended.
            if (n <= 0) {
                ::close(*fd);
                *fd = -1;
                break;
            }
            sink.append(buffer, static_cast<std::size_t>(n));
        }
    }
}

void Session::read_master() {
    while (master_open_) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) break;
        char buffer[8192];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {  // EIO: the terminal has been hung up
            master_open_ = false;
            break;
        }
        raw_.append(buffer, static_cast<std::size_t>(n));
        vterm_input_write(vt_, buffer, static_cast<std::size_t>(n));
    }
    vterm_screen_flush_damage(screen_);
}

// One round: sleep until something happens or the time is up, then take in terminal output, exit
// status and pipes, in that order.
void Session::pump(int timeout_ms) {
    std::vector<pollfd> fds;
    if (master_open_) fds.push_back({master_, POLLIN, 0});
    if (stderr_fd_ >= 0) fds.push_back({stderr_fd_, POLLIN, 0});
    if (stdout_fd_ >= 0) fds.push_back({stdout_fd_, POLLIN, 0});
    if (pidfd_ >= 0 && running()) fds.push_back({pidfd_, POLLIN, 0});
    // Without a pidfd the child's exit is only seen by asking now and then.
    if (pidfd_ < 0 && running()) timeout_ms = std::min(timeout_ms, 20);
    if (!fds.empty()) ::poll(fds.data(), fds.size(), timeout_ms);
    read_master();
    reap(!master_open_);
    // The parent's own slave_ keeps the terminal open, so the exit may bring no EIO on the master.
    // The exit status therefore ends the stream, after a second read for output that arrived
    // between the first read and the reap.
    if (exit_status_ && master_open_) {
        read_master();  // what the child wrote before it went is all there is
        master_open_ = false;
    }
    drain_child_streams();
}

// The condition is tested before the first pump, so with a deadline of zero it is judged on what
// has already been read.
bool Session::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        if (condition()) return true;
        const bool nothing_more = !master_open_ && exit_status_ && stderr_fd_ < 0 && stdout_fd_ < 0;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (nothing_more || left.count() <= 0) return condition();
        // Slices of at most 100 ms, because some conditions look at /proc and can turn true
        // without any descriptor waking the poll. With 250 ms left and nothing happening, the
        // rounds last about 100, 100 and 50 ms.
        pump(static_cast<int>(std::min<long long>(left.count(), 100)));
    }
}

bool Session::wait_for_text(std::string_view text, std::chrono::milliseconds deadline) {
    return wait_until([&] { return screen_contains(text); }, deadline);
}

bool Session::blocked_in_poll() const { return sleeping_in("poll"); }

// Matches part of the name in wchan, so "poll" also finds poll_schedule_timeout. A file that
// cannot be read leaves its string empty, and the answer is false.
bool Session::sleeping_in(std::string_view kernel_function) const {
    if (!running()) return false;
    const std::string proc = "/proc/" + std::to_string(pid()) + "/";
    std::string stat;
    std::string wchan;
    if (FILE* f = std::fopen((proc + "stat").c_str(), "r")) {
        char buffer[512];
        stat.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
    }
    if (FILE* f = std::fopen((proc + "wchan").c_str(), "r")) {
        char buffer[128];
        wchan.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
    }
    // The state follows the command name in parentheses.
    const std::size_t close = stat.rfind(')');
    // The search runs from the end because the name may itself contain a parenthesis: in "42 (a)
    // b) S 1" the last one is followed by a blank and then the state, hence the 2. S is an
    // interruptible sleep.
    const bool sleeping = close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
    return sleeping && wchan.find(kernel_function) != std::string::npos;
}

bool Session::wait_for_input_wait(std::chrono::milliseconds deadline) {
    return wait_until(
        [&] {
            // The sleep is checked before the output: whatever the child wrote before it fell
            // asleep is then already in the master. In the opposite order, a write between the two
            // checks would go unnoticed.
            if (!blocked_in_poll()) return false;
            pollfd p{master_, POLLIN, 0};
            return !master_open_ || ::poll(&p, 1, 0) == 0;
        },
        deadline);
}

bool Session::wait_for_settings_restored(std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    const termios& before = initial_settings_;
    while (Clock::now() < end) {
        const termios now = terminal_settings();
        // Only the local, input and output flags are compared, not control characters or speeds.
        // The loop does not pump, so the screen stays as it was meanwhile.
        if (now.c_lflag == before.c_lflag && now.c_iflag == before.c_iflag && now.c_oflag == before.c_oflag) {
            return true;
        }
    }
    return false;
}

bool Session::wait_for_blocked_write(std::chrono::milliseconds deadline) {
    // n_tty_write sleeps in wait_woken while the output is held.
    return wait_until([&] { return sleeping_in("wait_woken") || sleeping_in("n_tty_write"); }, deadline);
}

std::string Session::unread_terminal_input() {
    // The shell's canonical mode hides a line not yet ended; read the queue raw.
    termios settings{};
    ::tcgetattr(slave_, &settings);
    termios raw = settings;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both values at 0 a read returns at once, and returns 0 on an empty queue, which ends
    // the loop below. TCSANOW changes the mode without discarding the input; what is read here is
    // gone from the queue.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(slave_, TCSANOW, &raw);
    std::string unread;
    char buffer[256];
    for (ssize_t n; (n = ::read(slave_, buffer, sizeof buffer)) > 0;) unread.append(buffer, static_cast<std::size_t>(n));
    ::tcsetattr(slave_, TCSANOW, &settings);
    return unread;
}

// Suspends output as Ctrl-S does. A child that writes meanwhile sleeps in the kernel until this is
// called with false, and wait_for_blocked_write detects that sleep.
void Session::hold_output(bool held) { ::ioctl(slave_, TCXONC, held ? TCOOFF : TCOON); }

std::optional<int> Session::wait_exit(std::chrono::milliseconds deadline) {
    // Asks for the closed master as well as the status, so the screen already holds the last
    // output when this succeeds. If the child outlives the deadline, the result is empty.
    wait_until([&] { return exit_status_.has_value() && !master_open_; }, deadline);
    return exit_status_;
}

std::string Session::row_text(int row) const {
    std::string out;
    for (int column = 0; column < columns_; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        if (cell.chars[0] == 0) {
            out += ' ';
            continue;
        }
        for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k] != 0; ++k) platform::cp437::append_utf8(out, cell.chars[k]);
        // A wide character fills two cells but is added once, so after one the offset in the
        // string no longer equals the column.
        if (cell.width == 2) ++column;
    }
    return out;
}

// Stops at the right edge: five cells from column 78 of an 80-column screen give only two.
std::string Session::text_at(Position at, int length) const {
    std::string out;
    for (int column = at.column; column < at.column + length && column < columns_; ++column) {
        out += look(Position{at.row, column}).text;
    }
    return out;
}

// Searches row by row, so a text that wraps onto the next row is not found.
bool Session::screen_contains(std::string_view text) const {
    for (int row = 0; row < rows_; ++row) {
        if (row_text(row).find(text) != std::string::npos) return true;
    }
    return false;
}

CellLook Session::look(Position at) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{at.row, at.column}, &cell);
    CellLook look;
    if (cell.chars[0] == 0) {
        look.text = " ";
    } else {
        for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k] != 0; ++k) platform::cp437::append_utf8(look.text, cell.chars[k]);
    }
    auto index = [](const VTermColor& colour, bool default_colour) {
        // Tested before the index because a default colour also carries an ordinary colour value,
        // which would otherwise be reported as if the program had chosen it.
        if (default_colour) return -1;
        if (VTERM_COLOR_IS_INDEXED(&colour)) return static_cast<int>(colour.indexed.idx);
        return -2;  // an RGB colour: this program never sends one
    };
    look.foreground = index(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
    look.background = index(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
    look.bold = cell.attrs.bold != 0;
    look.underline = cell.attrs.underline != 0;
    look.reverse = cell.attrs.reverse != 0;
    look.blink = cell.attrs.blink != 0;
    return look;
}

Position Session::cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return Position{pos.row, pos.col};
}

std::string Session::screen_dump() const {
    std::string out;
    for (int row = 0; row < rows_; ++row) {
        out += (row < 10 ? " " : "") + std::to_string(row) + "|";
        out += row_text(row);
        out += "|\n";
    }
    return out;
}

termios Session::terminal_settings() const {
    // On Linux the master reports the settings of the slave side, so this shows the modes the
    // child has set.
    termios settings{};
    ::tcgetattr(master_, &settings);
    return settings;
}

// The emulator picks the byte sequence by the modes the program has switched on, such as
// application cursor keys, so output that changes a mode must be pumped before the key is pressed.
void Session::press(VTermKey key, VTermModifier modifiers) { vterm_keyboard_key(vt_, key, modifiers); }

void Session::press_function_key(int number, VTermModifier modifiers) {
    vterm_keyboard_key(vt_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(number)), modifiers);
}

void Session::type(std::string_view utf8, VTermModifier modifiers) {
    for (std::uint32_t cp : decode_utf8(utf8)) vterm_keyboard_unichar(vt_, cp, modifiers);
}

void Session::signal(int number) {
    // After the child has been reaped its number may be given to another process, which must not
    // receive the signal.
    if (running()) ::kill(pid(), number);
}

bool Session::stopped() const {
    if (!running()) return false;
    std::string stat;
    if (FILE* f = std::fopen(("/proc/" + std::to_string(pid()) + "/stat").c_str(), "r")) {
        char buffer[512];
        stat.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
    }
    const std::size_t name_end = stat.rfind(')');
    // T is the state of a process stopped by a signal; it is found the same way as in sleeping_in.
    return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] == 'T';
}

void Session::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    // The emulator changes size before the terminal does, so the redraw that the child sends in
    // answer is laid out on the new dimensions.
    vterm_set_size(vt_, rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
    // The kernel itself signals only the foreground group, and only if the size really changed;
    // this one is sent in either case, so the program may see two.
    signal(SIGWINCH);
}

DetachedRun run_without_terminal(const std::vector<std::pair<std::string, std::string>>& set_environment,
                                 std::chrono::milliseconds deadline,
                                 const std::vector<std::string>& arguments) {
    ChildEnvironment environment(set_environment, {});
    std::vector<std::string> words = {mapconv_binary()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string& program = words.front();
    int error_pipe[2];
    int output_pipe[2];
    if (::pipe2(error_pipe, O_CLOEXEC) != 0 || ::pipe2(output_pipe, O_CLOEXEC) != 0) fail("pipe");
    const pid_t pid = ::fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        ::setsid();  // a new session has no controlling terminal
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::dup2(output_pipe[1], STDOUT_FILENO);
        ::dup2(error_pipe[1], STDERR_FILENO);
        ::execve(program.c_str(), argv.data(), environment.pointers.data());
        ::_exit(127);
    }
    ::close(error_pipe[1]);
    ::close(output_pipe[1]);
    DetachedRun run;
    const auto end = Clock::now() + deadline;
    // Both pipes are watched together: reading one to its end first could leave the child blocked
    // on the other once that is full. Index 0 stays standard error and index 1 standard output.
    std::vector<pollfd> fds = {{error_pipe[0], POLLIN, 0}, {output_pipe[0], POLLIN, 0}};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) break;
        if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) <= 0) continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so a finished pipe keeps its place without
                // waking the loop again.
                fds[i].fd = -1;
                continue;
            }
            (i == 0 ? run.error_output : run.standard_output).append(buffer, static_cast<std::size_t>(n));
        }
    }
    for (const pollfd& p : fds) {
        if (p.fd >= 0) ::close(p.fd);
    }
    int raw = 0;
    // Past the deadline the child is killed so that waitpid can return, and the status becomes
    // 137. If both pipes ended earlier, waitpid waits for the child to finish by itself.
    if (Clock::now() >= end) ::kill(pid, SIGKILL);
    if (::waitpid(pid, &raw, 0) == pid) run.status = decode_status(raw);
    return run;
}

// Row numbers in the helpers below count from a layout whose top row is missing on a 24-row
// screen: row 18 is then found at 17, and row 23 at 22.
int first_shown_row(const Session& s) { return s.rows() == 24 ? 1 : 0; }

bool menu_complete(const Session& s) {
    const int row = 18 - first_shown_row(s);
    // The text covers 16 cells from column 10, so column 26 is the cell right behind it; a cursor
    // there shows that the menu has been drawn to its end.
    return s.text_at(Position{row, 10}, 16) == " F4  - end run  " && s.cursor() == Position{row, 26};
}

bool prompt_ready(const Session& s, std::string_view prompt, int reply_column) {
    const int row = 23 - first_shown_row(s);
    // The length is in bytes but is used as a number of cells, so the comparison suits prompts in
    // plain ASCII.
    return s.text_at(Position{row, 5}, static_cast<int>(prompt.size())) == prompt &&
           s.cursor() == Position{row, reply_column};
}

}  // namespace e2e
