#include "platform/terminal_signals.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

volatile std::sig_atomic_t pending_signal = 0;  // first of SIGINT, SIGTERM, SIGHUP, SIGQUIT
volatile std::sig_atomic_t pending_resize = 0;
volatile std::sig_atomic_t pending_stop = 0;
int wake_pipe[2] = {-1, -1};

namespace {

constexpr std::array<int, 6> caught_signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP};
sigset_t ignored_by_caller;

extern "C" void on_signal(int number) {
    const int saved_errno = errno;
    if (number == SIGWINCH) {
        pending_resize = 1;
    } else if (number == SIGTSTP) {
        pending_stop = 1;
    } else {
        if (pending_signal == 0) pending_signal = number;
        // The run ends now, in the foreground or not: a write or a change of modes from
        // the background (a stopped job killed, then continued) must not stop it again.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGTTOU, &ignore, nullptr);
    }
    if (wake_pipe[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const auto ignored = ::write(wake_pipe[1], &byte, 1);
    }
    errno = saved_errno;
}

}  // namespace

bool install_signal_handlers() {
    if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    wake_pipe[0] = above_standard_descriptors(wake_pipe[0]);
    wake_pipe[1] = above_standard_descriptors(wake_pipe[1]);
    if (wake_pipe[0] < 0 || wake_pipe[1] < 0) return false;
    sigemptyset(&ignored_by_caller);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int number : caught_signals) sigaddset(&action.sa_mask, number);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read or poll returns at once
    for (int number : caught_signals) {
        // A signal the caller chose to ignore (nohup, a background job) stays ignored.
        struct sigaction previous {};
        if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            sigaddset(&ignored_by_caller, number);
            continue;
        }
        ::sigaction(number, &action, nullptr);
    }
    // A closed standard output must not kill the run before the terminal is restored.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

void drain_wake_pipe() {
    char bytes[64];
    while (::read(wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

void stop_self() {
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTSTP, &action, &previous);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigset_t mask;
    ::sigprocmask(SIG_UNBLOCK, &set, &mask);
    ::raise(SIGTSTP);  // stopped here until SIGCONT; the signals that came meanwhile are handled first
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    ::sigaction(SIGTSTP, &previous, nullptr);
}

bool in_foreground(int tty) { return ::tcgetpgrp(tty) == ::getpgrp(); }

void block_job_control_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int number : {SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH}) sigaddset(&set, number);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

void die_by_signal(int number) {
    if (sigismember(&ignored_by_caller, number) == 1) std::exit(128 + number);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(number);
    std::exit(128 + number);  // a signal whose default is not to end the process
}

int above_standard_descriptors(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int saved_errno = errno;
    ::close(fd);
    errno = saved_errno;
    return moved;
}

// "Is this descriptor the terminal": a terminal of this process's session. Comparing
// devices would miss /dev/tty against /dev/pts/N.
bool is_session_terminal(int fd) { return ::isatty(fd) && ::tcgetsid(fd) == ::getsid(0); }

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace platform
