// The terminal backend's state, shared by its units: terminal.cpp (opening, keys in,
// standard input, signals) and terminal_render.cpp (the screen out, the replay at exit).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.hpp"
#include "platform/terminal.hpp"
#include "platform/terminal_keys.hpp"
#include "platform/terminal_looks.hpp"

#include "platform/terminal_curses.hpp"

namespace platform {

using Clock = std::chrono::steady_clock;

struct TerminalBackend::State {
    int tty = -1;
    FILE* output = nullptr;
    FILE* input = nullptr;
    SCREEN* screen = nullptr;
    bool utf8 = false;
    bool colour = false;     // colour pairs started: the terminal has colours, NO_COLOR unset
    int terminal_colours = 0;
    bool ended = false;      // curses has been left for good
    bool input_terminal = false;
    bool error_terminal = false;
    bool output_terminal = false;
    std::string held_error;  // stderr text for the terminal, written after the restore
    std::vector<std::string> environment;
    TerminalKeys terminal_keys;
    std::array<int, 17 * 17> pairs{};        // (foreground + 1) * 17 + background + 1 -> pair
    int next_pair = 1;
    std::deque<std::uint16_t> typeahead;
    Clock::time_point last_render{};
    // A redirected standard input is read in blocks; each read the machine asks for gets
    // from here what one read of its own size would have got.
    std::vector<char> input_block;
    std::size_t input_begin = 0;  // the first byte not handed out yet
    std::size_t input_end = 0;    // one past the last byte read
    Clock::time_point last_input_check{};
    int cursor_visibility = -1;
    bool too_small = false;
    bool left_for_stop = false;  // curses left for a stop (SIGTSTP) and not entered again

    // terminal.cpp: keys and standard input in, signals serviced.
    void take_typeahead(const Machine& machine);  // the keys there are now, into the type-ahead
    void suspend(const Machine& machine);         // stopped until continued
    std::optional<std::uint16_t> read_key();  // one key if the terminal has one now
    void wait_readable(int extra_fd);         // until the terminal, extra_fd or a signal
    void service_signals(const Machine& machine);
    void apply_resize();
    void return_unread_input();  // to a file's offset, for whatever reads it next

    // terminal_render.cpp: the screen out, the restore and the replay at exit.
    ~State();
    void render(const Machine& machine);
    void render_notice(int needed_columns, int needed_rows);
    // Terminal rows 0.. show the machine's rows from `top` on.
    void render_cells(const Machine& machine, int top, int rows, int columns);
    int first_shown_row(const Machine& machine, int shown_rows) const;
    Look look_of(const Machine& machine, std::uint8_t attribute) const;
    bool shows_blank(const Machine& machine, const Cell& cell) const;  // as a cleared cell
    int pair_for(short foreground, short background);
    // Renders, restores, replays, then exits with the status, or dies of the signal if
    // one is given.
    [[noreturn]] void finish(const Machine& machine, int status, int signal = 0);
    void restore();
    std::string replay(const Machine& machine) const;
};

}  // namespace platform
