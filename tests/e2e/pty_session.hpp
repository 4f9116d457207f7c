// The real mapconv binary in a pseudo-terminal, its screen read back through libvterm.
// Every wait is for a condition with a deadline; nothing sleeps for a fixed time.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <vterm.h>

namespace e2e {

using namespace std::chrono_literals;

// Generous: the machines that run the suite are shared and may be slow.
inline constexpr std::chrono::milliseconds default_deadline = 15s;

struct SessionOptions {
    int rows = 25;
    int columns = 80;
    std::string term = "xterm-256color";
    std::vector<std::pair<std::string, std::string>> set_environment;  // added or replaced
    std::vector<std::string> unset_environment;
    std::optional<std::string> stdin_path;  // standard input from this file, not the terminal
    std::optional<std::string> stdin_text;  // standard input from a file holding this text
    bool capture_stdout = false;            // standard output to a pipe, not the terminal
    bool capture_stderr = true;             // standard error to a pipe; false: the terminal
    std::vector<int> closed_descriptors;    // closed in the child before it starts (0, 1, 2)
    std::vector<int> ignored_signals;       // ignored as nohup or a background job ignores them
    // The program runs as a job of its session, in a process group of its own under a
    // leader that waits for it, as under a shell: only then can it stop (a stop signal
    // does not stop an orphaned group). signal() and the waits then watch the job.
    bool as_job = false;
    std::string program;                    // empty: the mapconv binary of this build
    std::vector<std::string> arguments;     // after the program's name
};

struct Position {
    int row = 0;
    int column = 0;
    friend bool operator==(Position, Position) = default;
};

// What libvterm shows in one cell. Colours are palette indices; -1 is the default colour.
struct CellLook {
    std::string text;  // UTF-8, " " for an erased cell
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool blink = false;
};

class Session {
public:
    explicit Session(SessionOptions options = {});
    ~Session();  // a child still running is killed
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ---- waiting ----
    // Pumps the child's output until the condition holds; false at the deadline.
    bool wait_until(const std::function<bool()>& condition,
                    std::chrono::milliseconds deadline = default_deadline);
    bool wait_for_text(std::string_view text, std::chrono::milliseconds deadline = default_deadline);
    // Until the child sleeps waiting for a key or its input (blocked in poll) and every
    // byte it sent has been read: then the screen is what the program shows while it waits.
    bool wait_for_input_wait(std::chrono::milliseconds deadline = default_deadline);
    // The child's exit status (128 + signal when a signal ended it); empty at the deadline.
    std::optional<int> wait_exit(std::chrono::milliseconds deadline = default_deadline);
    // Spins, without pumping, until the terminal's settings are the ones it had before the
    // child started: the moment the restore has put them back, as closely as can be seen.
    bool wait_for_settings_restored(std::chrono::milliseconds deadline = default_deadline);
    // Until the child sleeps in a write to its terminal (see hold_output).
    bool wait_for_blocked_write(std::chrono::milliseconds deadline = default_deadline);

    // ---- the screen ----
    std::string row_text(int row) const;  // all columns, UTF-8
    std::string text_at(Position at, int length) const;
    bool screen_contains(std::string_view text) const;
    CellLook look(Position at) const;
    Position cursor() const;
    bool cursor_visible() const { return cursor_visible_; }
    bool alternate_screen() const { return alternate_screen_; }
    int bells() const { return bells_; }
    std::string screen_dump() const;  // every row, for failure messages
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // ---- the child ----
    bool running() const { return !exit_status_.has_value(); }
    std::optional<int> exit_status() const { return exit_status_; }
    int exit_signal() const { return exit_signal_; }  // the signal it died of; 0: it exited
    const std::string& error_output() const { return stderr_; }   // what it wrote to fd 2
    const std::string& standard_output() const { return stdout_; } // with capture_stdout
    const std::string& raw_output() const { return raw_; }         // every byte it sent the terminal
    // The terminal's settings as the child leaves them (read through the master).
    termios terminal_settings() const;
    const termios& initial_settings() const { return initial_settings_; }
    // After the exit: what was typed and left unread in the terminal's input queue, as the
    // shell would read it next.
    std::string unread_terminal_input();
    pid_t pid() const { return job_pid_ > 0 ? job_pid_ : pid_; }
    bool stopped() const;  // the program is stopped (job control)

    // ---- input ----
    void press(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
    void press_function_key(int number, VTermModifier modifiers = VTERM_MOD_NONE);
    void type(std::string_view utf8, VTermModifier modifiers = VTERM_MOD_NONE);
    void send_bytes(std::string_view bytes);
    void signal(int number);
    // Holds (true) or lets go (false) the child's output to the terminal, as Ctrl-S and
    // Ctrl-Q would: a write of the child waits meanwhile.
    void hold_output(bool held);
    // New window size for the pty and the emulator; the kernel sends SIGWINCH.
    void resize(int rows, int columns);

private:
    void pump(int timeout_ms);
    void read_master();
    bool blocked_in_poll() const;
    bool sleeping_in(std::string_view kernel_function) const;
    void drain_child_streams();
    void reap(bool block);

    static int on_bell(void* user);
    static int on_settermprop(VTermProp prop, VTermValue* value, void* user);
    static void on_output(const char* bytes, std::size_t length, void* user);

    int rows_;
    int columns_;
    pid_t pid_ = -1;
    pid_t job_pid_ = -1;  // with as_job: the program, child of pid_
    int master_ = -1;
    int slave_ = -1;
    int pidfd_ = -1;
    int stderr_fd_ = -1;
    int stdout_fd_ = -1;
    bool master_open_ = true;  // false once nothing more can come from the child
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    std::optional<int> exit_status_;
    int exit_signal_ = 0;
    std::string stderr_;
    std::string stdout_;
    std::string raw_;
    std::string stdin_file_;  // a temporary file made for stdin_text
    termios initial_settings_{};
    int bells_ = 0;
    bool cursor_visible_ = true;
    bool alternate_screen_ = false;
};

// A run with no controlling terminal at all: a new session, standard input /dev/null.
struct DetachedRun {
    std::optional<int> status;
    std::string error_output;
    std::string standard_output;
};
DetachedRun run_without_terminal(const std::vector<std::pair<std::string, std::string>>& set_environment = {},
                                 std::chrono::milliseconds deadline = default_deadline,
                                 const std::vector<std::string>& arguments = {});

std::string mapconv_binary();

// The first row of the program's 25 that the terminal shows: 1 on a terminal of 24 rows.
int first_shown_row(const Session& s);

// The menu is fully drawn and the cursor waits behind " - end run  ".
bool menu_complete(const Session& s);

// A dialogue's prompt is on row 23 from column 5 and the cursor waits where its reply goes.
bool prompt_ready(const Session& s, std::string_view prompt, int reply_column);

}  // namespace e2e
