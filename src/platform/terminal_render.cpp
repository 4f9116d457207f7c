// The screen out: video memory to curses cells through the looks, the size notice, and
// at exit the restore and the replay of the last screen as text for the shell's scrollback.
#include <algorithm>
#include <cwchar>
#include <string_view>
#include <termios.h>
#include <unistd.h>

#include "platform/cp437.hpp"
#include "platform/terminal_signals.hpp"

#include "platform/terminal_state.hpp"

namespace platform {
namespace {

// tputs hands its bytes to a plain function; this is where they go.
std::string* tputs_sink = nullptr;
extern "C" int tputs_collect(int c) {
    tputs_sink->push_back(static_cast<char>(c));
    return c;
}

void append_capability(std::string& out, const char* capability) {
    if (capability == nullptr || capability == reinterpret_cast<const char*>(-1)) return;
    tputs_sink = &out;
    tputs(capability, 1, tputs_collect);
    tputs_sink = nullptr;
}

const char* capability(const char* name) {
    char* value = tigetstr(name);
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

}  // namespace

TerminalBackend::State::~State() {
    restore();
    if (screen != nullptr) delscreen(screen);
    if (output != nullptr) std::fclose(output);
    if (input != nullptr) std::fclose(input);
}

void TerminalBackend::State::restore() {
    if (screen != nullptr && !ended) {
        ended = true;
        if (!left_for_stop) endwin();
    }
}

int TerminalBackend::State::pair_for(short foreground, short background) {
    int& pair = pairs[static_cast<std::size_t>((foreground + 1) * 17 + background + 1)];
    if (pair == 0 && next_pair < COLOR_PAIRS) {
        if (init_extended_pair(next_pair, foreground, background) == OK) pair = next_pair++;
    }
    return pair;
}

Look TerminalBackend::State::look_of(const Machine& machine, std::uint8_t attribute) const {
    if (colour && machine.read_video_state().mode != 7) return colour_look(attribute, terminal_colours);
    return monochrome_look(attribute);
}

bool TerminalBackend::State::shows_blank(const Machine& machine, const Cell& cell) const {
    return glyph_is_blank(cell.character) &&
           look_of(machine, cell.attribute) == look_of(machine, blank_attribute);
}

void TerminalBackend::State::render_notice(int needed_columns, int needed_rows) {
    char text[160];
    std::snprintf(text, sizeof text, "mapconv needs a terminal of at least %dx%d; this one is %dx%d",
                  needed_columns, needed_rows, COLS, LINES);
    // Word-wrapped to the width there is, centred.
    std::vector<std::string> lines;
    std::string line;
    const std::string_view words = text;
    std::size_t start = 0;
    while (start < words.size()) {
        std::size_t end = words.find(' ', start);
        if (end == std::string_view::npos) end = words.size();
        const std::string_view word = words.substr(start, end - start);
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > COLS) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        start = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    const int top = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i) {
        const int width = std::min(COLS, static_cast<int>(lines[i].size()));
        mvaddnstr(top + static_cast<int>(i), std::max(0, (COLS - width) / 2), lines[i].c_str(), width);
    }
}

void TerminalBackend::State::render_cells(const Machine& machine, int top, int rows, int columns) {
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const Cell cell = machine.cell(top + row, column);
            const Look look = look_of(machine, cell.attribute);
            attr_t attributes = A_NORMAL;
            if (look.bold) attributes |= A_BOLD;
            if (look.underline) attributes |= A_UNDERLINE;
            if (look.reverse) attributes |= A_REVERSE;
            if (look.blink) attributes |= A_BLINK;
            int pair = colour ? pair_for(look.foreground, look.background) : 0;
            const std::uint8_t code = look.invisible ? ' ' : cell.character;
            if (utf8) {
                wchar_t glyph[2] = {static_cast<wchar_t>(cp437::to_unicode(code)), 0};
                if (::wcwidth(glyph[0]) != 1) glyph[0] = static_cast<wchar_t>(cp437::to_ascii(code));
                cchar_t shown;
                setcchar(&shown, glyph, attributes, 0, &pair);
                mvadd_wch(row, column, &shown);
            } else if (alternate_of[code] != 0) {
                mvaddch(row, column, NCURSES_ACS(alternate_of[code]) | attributes | COLOR_PAIR(pair));
            } else {
                mvaddch(row, column, static_cast<chtype>(static_cast<unsigned char>(cp437::to_ascii(code))) |
                                         attributes | COLOR_PAIR(pair));
            }
        }
    }
    const CursorState cursor = machine.read_cursor();
    // A PC cursor is hidden by bit 5 of its top scan line, or by leaving the screen.
    const bool on_screen = cursor.row >= top && cursor.row < top + rows && cursor.column < columns;
    const int visibility = (on_screen && (cursor.shape & 0x2000) == 0) ? 1 : 0;
    if (on_screen) move(cursor.row - top, cursor.column);
    if (visibility != cursor_visibility) {
        curs_set(visibility);
        cursor_visibility = visibility;
    }
}

// A terminal one row short (80x24, xterm's default) shows rows 1 to 24 while row 0 is
// blank, which it is on every screen the program draws; otherwise the rows that hold
// the cursor.
int TerminalBackend::State::first_shown_row(const Machine& machine, int shown_rows) const {
    const int rows = machine.rows();
    if (shown_rows >= rows) return 0;
    const int columns = machine.read_video_state().columns;
    bool top_blank = true;
    for (int column = 0; column < columns && top_blank; ++column) {
        top_blank = shows_blank(machine, machine.cell(0, column));
    }
    if (top_blank || machine.read_cursor().row >= shown_rows) return rows - shown_rows;
    return 0;
}

void TerminalBackend::State::render(const Machine& machine) {
    if (ended) return;
    if (pending_resize != 0) apply_resize();
    const int rows = machine.rows();
    const int columns = machine.read_video_state().columns;
    // One row may go unseen: every screen of the program leaves row 0 blank.
    const int needed_rows = rows - 1;
    werase(stdscr);
    too_small = LINES < needed_rows || COLS < columns;
    if (too_small) {
        render_notice(columns, needed_rows);
        if (cursor_visibility != 0) {
            curs_set(0);
            cursor_visibility = 0;
        }
    } else {
        const int shown = std::min(rows, LINES);
        render_cells(machine, first_shown_row(machine, shown), shown, columns);
    }
    wnoutrefresh(stdscr);
    doupdate();
    last_render = Clock::now();
}

// The last screen as text with its looks, for after endwin: the rows up to the last one
// that shows anything (or holds the cursor), each without its trailing cleared cells, so
// that the shell's lines below are not painted with the screen's background.
std::string TerminalBackend::State::replay(const Machine& machine) const {
    const int rows = machine.rows();
    const int columns = machine.read_video_state().columns;
    auto row_end = [&](int row) {
        int end = columns;
        while (end > 0 && shows_blank(machine, machine.cell(row, end - 1))) --end;
        return end;
    };
    const CursorState cursor = machine.read_cursor();
    int last_row = cursor.row < rows ? cursor.row : -1;
    for (int row = rows - 1; row > last_row; --row) {
        if (row_end(row) > 0) {
            last_row = row;
            break;
        }
    }
    const char* sgr0 = capability("sgr0");
    std::string out;
    for (int row = 0; row <= last_row; ++row) {
        const int end = row_end(row);
        std::optional<Look> current;
        for (int column = 0; column < end; ++column) {
            const Cell cell = machine.cell(row, column);
            const Look look = look_of(machine, cell.attribute);
            if (!current || !(*current == look)) {
                append_capability(out, sgr0);
                if (look.bold) append_capability(out, capability("bold"));
                if (look.underline) append_capability(out, capability("smul"));
                if (look.reverse) append_capability(out, capability("rev"));
                if (look.blink) append_capability(out, capability("blink"));
                if (colour && look.foreground >= 0) {
                    append_capability(out, tiparm(capability("setaf"), look.foreground));
                }
                if (colour && look.background >= 0) {
                    append_capability(out, tiparm(capability("setab"), look.background));
                }
                current = look;
            }
            const std::uint8_t code = look.invisible ? ' ' : cell.character;
            const char32_t glyph = cp437::to_unicode(code);
            if (utf8 && ::wcwidth(static_cast<wchar_t>(glyph)) == 1) {
                cp437::append_utf8(out, glyph);
            } else {
                out += cp437::to_ascii(code);
            }
        }
        if (current) append_capability(out, sgr0);
        out += "\r\n";
    }
    return out;
}

void TerminalBackend::State::finish(const Machine& machine, int status, int signal) {
    block_job_control_signals();
    return_unread_input();
    // In the background (a stopped job killed from the shell) the terminal is the shell's:
    // its modes come back, SIGTTOU being blocked, but nothing is drawn or flushed there.
    const bool foreground = in_foreground(tty);
    if (!ended && (!foreground || left_for_stop)) restore();
    if (!ended) {
        render(machine);
        restore();
        std::string shown = replay(machine);
        // A report that starts with its own line break follows the last row directly.
        if (held_error.starts_with('\n') && shown.ends_with("\r\n")) shown.resize(shown.size() - 2);
        write_all(tty, shown);
    }
    if (!held_error.empty()) write_all(STDERR_FILENO, held_error);
    // Keys typed into the run, or the rest of a sequence it did not know, are not the shell's.
    if (foreground) ::tcflush(tty, TCIFLUSH);
    if (signal != 0) die_by_signal(signal);
    std::exit(status);
}

}  // namespace platform
