// Signals on the terminal: the handler only records and wakes; every wait polls the wake
// pipe, so a signal ends the run through the same restoring exit as a key does.
#pragma once

#include <csignal>
#include <string_view>

namespace platform {

// The first of SIGINT, SIGTERM, SIGHUP, SIGQUIT; from then on SIGTTOU is ignored.
extern volatile std::sig_atomic_t pending_signal;
extern volatile std::sig_atomic_t pending_resize;
extern volatile std::sig_atomic_t pending_stop;  // SIGTSTP: the run stops where it waits next
extern int wake_pipe[2];

// The wake pipe and the handlers; false (errno set) when the pipe cannot be made.
bool install_signal_handlers();
void drain_wake_pipe();

// Stops the process as SIGTSTP's default action does; returns once continued.
void stop_self();
// The terminal's foreground process group is this process's.
bool in_foreground(int tty);

// From the start of the restore on, job control and resizing must not reach a handler: a
// stop and its resume, or a resize, would paint the terminal again.
void block_job_control_signals();
// Dies of the signal with its default action, so that the caller sees it; a signal the
// caller ignored when the run began becomes the status 128 + number instead.
[[noreturn]] void die_by_signal(int number);

// A descriptor of the program's own, moved to 3 or above: the caller may have closed 0, 1
// or 2, and the lowest free number would then pass for standard input or output. Takes
// ownership; -1 stays -1.
int above_standard_descriptors(int fd);

// "Is this descriptor the terminal": a terminal of this process's session.
bool is_session_terminal(int fd);
void write_all(int fd, std::string_view bytes);

}  // namespace platform
