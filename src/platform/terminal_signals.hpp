// Signals on the terminal: the handler only records and wakes; every wait polls the wake
// pipe, so a signal ends the run through the same restoring exit as a key does.
#pragma once

#include <csignal>
#include <string_view>

namespace platform {

extern volatile std::sig_atomic_t pending_signal;  // first of SIGINT, SIGTERM, SIGHUP, SIGQUIT
extern volatile std::sig_atomic_t pending_resize;
extern int wake_pipe[2];

// The wake pipe and the handlers; false (errno set) when the pipe cannot be made.
bool install_signal_handlers();
void drain_wake_pipe();

// "Is this descriptor the terminal": a terminal of this process's session.
bool is_session_terminal(int fd);
void write_all(int fd, std::string_view bytes);

}  // namespace platform
