#include "platform/terminal.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <exception>
#include <fcntl.h>
#include <locale.h>
#include <langinfo.h>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/keys.hpp"
#include "platform/machine.hpp"
#include "platform/terminal_signals.hpp"

#include "platform/terminal_state.hpp"

extern char** environ;

namespace platform {
namespace {

// Renders while standard input has data are spaced at least this far apart.
constexpr auto render_interval = std::chrono::milliseconds(40);
// While a file is read, keys and the wake pipe are looked at this often: each look costs
// system calls, and one block serves hundreds of reads.
constexpr auto input_check_interval = std::chrono::milliseconds(1);
constexpr std::size_t input_block_bytes = 64 * 1024;
constexpr int default_escape_delay_ms = 100;  // vim's: a function key over a slow link arrives split
constexpr std::size_t typeahead_capacity = 15;  // the PC keyboard buffer's

TerminalBackend::State* active_state = nullptr;  // for the terminate handler

}  // namespace

std::optional<std::uint16_t> TerminalBackend::State::read_key() {
    wint_t ch = 0;
    const int kind = wget_wch(stdscr, &ch);
    if (kind == ERR) return std::nullopt;
    if (kind == KEY_CODE_YES) {
        const int code = static_cast<int>(ch);
        if (code == KEY_RESIZE) {
            pending_resize = 1;
            return std::nullopt;
        }
        return terminal_keys.keystroke_for_code(code);
    }
    return TerminalKeys::keystroke_for_character(ch);
}

void TerminalBackend::State::wait_readable(int extra_fd) {
    pollfd fds[3] = {{tty, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}, {extra_fd, POLLIN, 0}};
    const nfds_t count = extra_fd >= 0 ? 3 : 2;
    if (pending_signal != 0 || pending_resize != 0 || pending_stop != 0) return;
    const int ready = ::poll(fds, count, -1);
    // A terminal that has gone away would report ready for ever: end as a hangup does.
    const bool gone = ready < 0 ? errno != EINTR : (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (gone && pending_signal == 0) pending_signal = SIGHUP;
}

void TerminalBackend::State::apply_resize() {
    pending_resize = 0;
    winsize size{};
    if (::ioctl(tty, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resize_term(size.ws_row, size.ws_col);
    }
    clearok(curscr, TRUE);
}

void TerminalBackend::State::take_typeahead(const Machine& machine) {
    // Ctrl-C ends the run as at a prompt; the rest wait their turn, and a key that finds the
    // buffer full rings the bell as a PC's keyboard did.
    while (const auto key = read_key()) {
        if (*key == keys::ctrl_c) finish(machine, 128 + SIGINT, SIGINT);
        if (typeahead.size() < typeahead_capacity) {
            typeahead.push_back(*key);
        } else {
            beep();
        }
    }
}

void TerminalBackend::State::suspend(const Machine& machine) {
    pending_stop = 0;
    // Keys that came before the stop are the run's: left in the terminal they would be the
    // shell's input while the run is stopped.
    take_typeahead(machine);
    const bool foreground = in_foreground(tty);
    if (foreground) {
        def_prog_mode();
        endwin();
        left_for_stop = true;
    }
    stop_self();
    // Killed while stopped (the shell's SIGTERM and SIGCONT): the exit comes next, and
    // nothing is drawn on a terminal that may be the shell's by now.
    if (pending_signal != 0) return;
    if (left_for_stop && in_foreground(tty)) def_shell_mode();  // an stty meanwhile is the shell's to keep
    left_for_stop = false;
    clearok(curscr, TRUE);
    render(machine);
}

void TerminalBackend::State::service_signals(const Machine& machine) {
    drain_wake_pipe();
    if (pending_signal != 0) finish(machine, 128 + pending_signal, pending_signal);
    if (pending_stop != 0) {
        suspend(machine);
        if (pending_signal != 0) finish(machine, 128 + pending_signal, pending_signal);
    }
    if (pending_resize != 0) {
        apply_resize();
        render(machine);
    }
}

// ---------------------------------------------------------------------------------------

TerminalBackend::TerminalBackend(std::unique_ptr<State> state) : state_(std::move(state)) {}

TerminalBackend::~TerminalBackend() {
    if (active_state == state_.get()) active_state = nullptr;
}

std::unique_ptr<TerminalBackend> TerminalBackend::open(std::string& reason) {
    std::setlocale(LC_ALL, "");
    auto state = std::make_unique<State>();
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        state->environment.emplace_back(*entry);
    }
    state->input_terminal = is_session_terminal(STDIN_FILENO);
    state->error_terminal = is_session_terminal(STDERR_FILENO);
    state->output_terminal = is_session_terminal(STDOUT_FILENO);

    // Before newterm: curses then keeps its own handlers off these signals.
    if (!install_signal_handlers()) {
        reason = std::string("cannot set up signal handling: ") + std::strerror(errno);
        return nullptr;
    }
    state->tty = above_standard_descriptors(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (state->tty < 0) {
        reason = std::string("no terminal (/dev/tty: ") + std::strerror(errno) + ")";
        return nullptr;
    }
    const int input_fd = ::fcntl(state->tty, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    state->output = ::fdopen(state->tty, "w");
    state->input = input_fd >= 0 ? ::fdopen(input_fd, "r") : nullptr;
    if (state->output == nullptr || state->input == nullptr) {
        reason = std::string("cannot use the terminal: ") + std::strerror(errno);
        return nullptr;
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        reason = "no terminal type (TERM is not set)";
        return nullptr;
    }
    // The size is the terminal's (ioctl), never that of LINES and COLUMNS.
    use_env(FALSE);
    use_tioctl(TRUE);
    // Asked first on its own: newterm on an unknown type leaves an allocation behind.
    int lookup = 0;
    if (setupterm(term, state->tty, &lookup) != OK) {
        reason = std::string("cannot use terminal type '") + term + "'";
        return nullptr;
    }
    const char* addressing = tigetstr("cup");
    const bool addressable = addressing != nullptr && addressing != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    if (!addressable) {
        reason = std::string("cannot use terminal type '") + term + "': it has no cursor addressing";
        return nullptr;
    }
    state->screen = newterm(nullptr, state->output, state->input);
    if (state->screen == nullptr) {
        reason = std::string("cannot use terminal type '") + term + "'";
        return nullptr;
    }
    set_term(state->screen);

    state->utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    typeahead(-1);  // a refresh is never cut short by keys waiting: the screen stays whole
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(default_escape_delay_ms);
    state->terminal_keys.define();

    const char* no_color = std::getenv("NO_COLOR");
    const bool colour_wanted = no_color == nullptr || *no_color == '\0';
    if (colour_wanted && has_colors() && start_color() == OK) {
        use_default_colors();  // else endwin wipes the last row in the pair colours
        state->terminal_colours = COLORS;
        state->colour = COLORS >= 8;
    }

    active_state = state.get();
    std::set_terminate([] {
        block_job_control_signals();
        if (active_state != nullptr) active_state->restore();
        std::abort();
    });
    return std::unique_ptr<TerminalBackend>(new TerminalBackend(std::move(state)));
}

void TerminalBackend::configure(Machine& machine) { machine.set_video_mode(state_->colour ? 3 : 7); }

std::uint16_t TerminalBackend::wait_keystroke(const Machine& machine) {
    State& s = *state_;
    s.render(machine);
    for (;;) {
        s.service_signals(machine);
        // A stop that came while the screen was drawn goes first: the keys there are now
        // are taken into the type-ahead before it.
        if (pending_signal != 0 || pending_stop != 0) continue;
        if (!s.too_small && !s.typeahead.empty()) {
            const std::uint16_t key = s.typeahead.front();
            s.typeahead.pop_front();
            return key;
        }
        if (const auto key = s.read_key()) {
            // While the notice shows, keys would act on a screen no one sees; only
            // Ctrl-C still ends the run. The bell tells of each key dropped.
            if (!s.too_small || *key == keys::ctrl_c) return *key;
            beep();
            continue;
        }
        if (pending_resize != 0 || pending_stop != 0) continue;
        s.wait_readable(-1);
    }
}

long TerminalBackend::read_input(const Machine& machine, std::span<char> buffer) {
    State& s = *state_;
    if (s.input_block.empty()) s.input_block.resize(input_block_bytes);
    for (;;) {
        const auto now = Clock::now();
        if (pending_signal != 0 || pending_resize != 0 || pending_stop != 0 ||
            now - s.last_input_check >= input_check_interval) {
            s.last_input_check = now;
            s.service_signals(machine);
            s.take_typeahead(machine);
            if (pending_resize != 0) continue;
            if (now - s.last_render >= render_interval) s.render(machine);
        }
        const std::size_t held = s.input_end - s.input_begin;
        auto serve = [&](std::size_t count) {
            std::memcpy(buffer.data(), s.input_block.data() + s.input_begin, count);
            s.input_begin += count;
            return static_cast<long>(count);
        };
        if (held >= buffer.size()) return serve(buffer.size());
        // Fewer bytes held than asked for: add what the input has now, as a read would.
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, 0);
        if (ready > 0) {
            std::memmove(s.input_block.data(), s.input_block.data() + s.input_begin, held);
            s.input_begin = 0;
            s.input_end = held;
            const ssize_t n = ::read(STDIN_FILENO, s.input_block.data() + held, s.input_block.size() - held);
            if (n > 0) {
                s.input_end += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0 || held > 0) return serve(held);  // the end of the input, or what came before it
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        } else if (held > 0) {
            return serve(held);  // a pipe that has no more yet
        } else if (ready < 0 && errno != EINTR) {
            return -1;
        }
        // The program is about to wait for its input: the screen must be current.
        s.render(machine);
        s.wait_readable(STDIN_FILENO);
    }
}

void TerminalBackend::State::return_unread_input() {
    // A pipe's bytes are gone; a file is wound back to where the machine's reads ended.
    const std::size_t held = input_end - input_begin;
    if (held > 0) ::lseek(STDIN_FILENO, -static_cast<off_t>(held), SEEK_CUR);
    input_begin = input_end;
}

bool TerminalBackend::input_is_terminal() const { return state_->input_terminal; }

void TerminalBackend::write_error(std::string_view bytes) {
    if (state_->error_terminal && !state_->ended) {
        state_->held_error.append(bytes);
    } else {
        write_all(STDERR_FILENO, bytes);
    }
}

void TerminalBackend::bell(const Machine& machine) {
    state_->render(machine);
    beep();
}

void TerminalBackend::exit(const Machine& machine, int status) { state_->finish(machine, status); }

void TerminalBackend::end_by_signal(const Machine& machine, int number) {
    state_->finish(machine, 128 + number, number);
}

DateTime TerminalBackend::now() const {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    return DateTime{local.tm_year + 1900, local.tm_mon + 1,  local.tm_mday,
                    local.tm_hour,        local.tm_min,      local.tm_sec,
                    static_cast<int>(ts.tv_nsec / 10'000'000)};
}

const std::vector<std::string>& TerminalBackend::environment() const { return state_->environment; }

void TerminalBackend::print_screen(const Machine&, std::string_view text) {
    if (!state_->output_terminal) write_all(STDOUT_FILENO, text);
}

}  // namespace platform
