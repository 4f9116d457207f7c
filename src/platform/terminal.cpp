#include "platform/terminal.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <iterator>
#include <langinfo.h>
#include <locale.h>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/cp437.hpp"
#include "platform/keys.hpp"
#include "platform/machine.hpp"

// Last: curses and terminfo define macros (scroll, lines, columns, bell...) that would
// rewrite the declarations above.
#include <curses.h>
#include <term.h>
#undef lines
#undef columns
#undef bell
#undef print_screen

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Renders while standard input has data are spaced at least this far apart.
constexpr auto render_interval = std::chrono::milliseconds(40);
constexpr int default_escape_delay_ms = 50;
constexpr std::size_t typeahead_capacity = 15;  // the PC keyboard buffer's

// ---------------------------------------------------------------------------------------
// Signals. The handler only records and wakes; every wait polls the wake pipe, so a
// signal ends the run through the same restoring exit as a key does.

volatile std::sig_atomic_t pending_signal = 0;  // first of SIGINT, SIGTERM, SIGHUP, SIGQUIT
volatile std::sig_atomic_t pending_resize = 0;
int wake_pipe[2] = {-1, -1};

constexpr std::array<int, 5> caught_signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH};

extern "C" void on_signal(int number) {
    const int saved_errno = errno;
    if (number == SIGWINCH) {
        pending_resize = 1;
    } else if (pending_signal == 0) {
        pending_signal = number;
    }
    if (wake_pipe[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const auto ignored = ::write(wake_pipe[1], &byte, 1);
    }
    errno = saved_errno;
}

bool install_signal_handlers() {
    if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int number : caught_signals) sigaddset(&action.sa_mask, number);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read or poll returns at once
    for (int number : caught_signals) {
        // A signal the caller chose to ignore (nohup, a background job) stays ignored.
        struct sigaction previous {};
        if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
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

// ---------------------------------------------------------------------------------------
// Keys. One table: the byte sequences that terminals send (defined into curses, so the
// terminal description's own numbering of F13.. cannot mislead), and the curses codes of
// the description for sequences the table lacks. A '*' in a sequence is the xterm
// modifier parameter 2..8 and stands for seven bindings.

enum class KeyKind : std::uint8_t { word, character, function, shift_function, ctrl_function, alt_function };

struct KeyBinding {
    const char* sequence;  // null: the row names a curses code only
    int curses_key;        // 0: the row names a sequence only
    KeyKind kind;
    std::uint16_t value;   // the word, the character, or the F-key number
};

constexpr std::uint16_t shift_tab = keys::keystroke(0x0F, 0x00);

// Ref: xterm ctlseqs (PC-style function keys), the Linux console keymap, rxvt, vt220.
constexpr KeyBinding key_table[] = {
    // sequence         curses key     kind                      value
    {"\033OP",          0,             KeyKind::function,        1},   // xterm, tmux, screen
    {"\033OQ",          0,             KeyKind::function,        2},
    {"\033OR",          0,             KeyKind::function,        3},
    {"\033OS",          0,             KeyKind::function,        4},
    {"\033[1;*P",       0,             KeyKind::function,        1},   // xterm modified
    {"\033[1;*Q",       0,             KeyKind::function,        2},
    {"\033[1;*R",       0,             KeyKind::function,        3},
    {"\033[1;*S",       0,             KeyKind::function,        4},
    {"\033O*P",         0,             KeyKind::function,        1},   // older xterm modified
    {"\033O*Q",         0,             KeyKind::function,        2},
    {"\033O*R",         0,             KeyKind::function,        3},
    {"\033O*S",         0,             KeyKind::function,        4},
    {"\033[11~",        0,             KeyKind::function,        1},   // vt220, rxvt, PuTTY
    {"\033[12~",        0,             KeyKind::function,        2},
    {"\033[13~",        0,             KeyKind::function,        3},
    {"\033[14~",        0,             KeyKind::function,        4},
    {"\033[11;*~",      0,             KeyKind::function,        1},
    {"\033[12;*~",      0,             KeyKind::function,        2},
    {"\033[13;*~",      0,             KeyKind::function,        3},
    {"\033[14;*~",      0,             KeyKind::function,        4},
    {"\033[[A",         0,             KeyKind::function,        1},   // Linux console
    {"\033[[B",         0,             KeyKind::function,        2},
    {"\033[[C",         0,             KeyKind::function,        3},
    {"\033[[D",         0,             KeyKind::function,        4},
    {"\033[[E",         0,             KeyKind::function,        5},
    {"\033[15~",        0,             KeyKind::function,        5},
    {"\033[17~",        0,             KeyKind::function,        6},
    {"\033[18~",        0,             KeyKind::function,        7},
    {"\033[19~",        0,             KeyKind::function,        8},
    {"\033[20~",        0,             KeyKind::function,        9},
    {"\033[21~",        0,             KeyKind::function,        10},
    {"\033[23~",        0,             KeyKind::function,        11},
    {"\033[24~",        0,             KeyKind::function,        12},
    {"\033[15;*~",      0,             KeyKind::function,        5},
    {"\033[17;*~",      0,             KeyKind::function,        6},
    {"\033[18;*~",      0,             KeyKind::function,        7},
    {"\033[19;*~",      0,             KeyKind::function,        8},
    {"\033[20;*~",      0,             KeyKind::function,        9},
    {"\033[21;*~",      0,             KeyKind::function,        10},
    {"\033[23;*~",      0,             KeyKind::function,        11},
    {"\033[24;*~",      0,             KeyKind::function,        12},
    // The Linux console and rxvt give Shift+F1, F2 as F11, F12 and Shift+F3.. as these.
    {"\033[25~",        0,             KeyKind::shift_function,  3},
    {"\033[26~",        0,             KeyKind::shift_function,  4},
    {"\033[28~",        0,             KeyKind::shift_function,  5},
    {"\033[29~",        0,             KeyKind::shift_function,  6},
    {"\033[31~",        0,             KeyKind::shift_function,  7},
    {"\033[32~",        0,             KeyKind::shift_function,  8},
    {"\033[33~",        0,             KeyKind::shift_function,  9},
    {"\033[34~",        0,             KeyKind::shift_function,  10},
    {"\033[23$",        0,             KeyKind::shift_function,  11},  // rxvt
    {"\033[24$",        0,             KeyKind::shift_function,  12},
    {"\033[11^",        0,             KeyKind::ctrl_function,   1},   // rxvt
    {"\033[12^",        0,             KeyKind::ctrl_function,   2},
    {"\033[13^",        0,             KeyKind::ctrl_function,   3},
    {"\033[14^",        0,             KeyKind::ctrl_function,   4},
    {"\033[15^",        0,             KeyKind::ctrl_function,   5},
    {"\033[17^",        0,             KeyKind::ctrl_function,   6},
    {"\033[18^",        0,             KeyKind::ctrl_function,   7},
    {"\033[19^",        0,             KeyKind::ctrl_function,   8},
    {"\033[20^",        0,             KeyKind::ctrl_function,   9},
    {"\033[21^",        0,             KeyKind::ctrl_function,   10},
    {"\033[23^",        0,             KeyKind::ctrl_function,   11},
    {"\033[24^",        0,             KeyKind::ctrl_function,   12},
    {"\033[A",          KEY_UP,        KeyKind::word,            keys::up},
    {"\033OA",          0,             KeyKind::word,            keys::up},
    {"\033[B",          KEY_DOWN,      KeyKind::word,            keys::down},
    {"\033OB",          0,             KeyKind::word,            keys::down},
    {"\033[C",          KEY_RIGHT,     KeyKind::word,            keys::right},
    {"\033OC",          0,             KeyKind::word,            keys::right},
    {"\033[D",          KEY_LEFT,      KeyKind::word,            keys::left},
    {"\033OD",          0,             KeyKind::word,            keys::left},
    {"\033[H",          KEY_HOME,      KeyKind::word,            keys::home},
    {"\033OH",          0,             KeyKind::word,            keys::home},
    {"\033[1~",         0,             KeyKind::word,            keys::home},
    {"\033[7~",         0,             KeyKind::word,            keys::home},
    {"\033[F",          KEY_END,       KeyKind::word,            keys::end},
    {"\033OF",          0,             KeyKind::word,            keys::end},
    {"\033[4~",         0,             KeyKind::word,            keys::end},
    {"\033[8~",         0,             KeyKind::word,            keys::end},
    {"\033[2~",         KEY_IC,        KeyKind::word,            keys::insert},
    {"\033[3~",         KEY_DC,        KeyKind::word,            keys::del},
    {"\033[5~",         KEY_PPAGE,     KeyKind::word,            keys::page_up},
    {"\033[6~",         KEY_NPAGE,     KeyKind::word,            keys::page_down},
    {"\033[Z",          KEY_BTAB,      KeyKind::word,            shift_tab},
    {"\033\t",          0,             KeyKind::word,            shift_tab},  // Linux console
    {"\033OM",          KEY_ENTER,     KeyKind::word,            keys::enter},
    {nullptr,           KEY_BACKSPACE, KeyKind::word,            keys::backspace},
    // The numeric keypad in application mode (tmux, xterm without Num Lock).
    {"\033Op",          0,             KeyKind::character,       '0'},
    {"\033Oq",          0,             KeyKind::character,       '1'},
    {"\033Or",          0,             KeyKind::character,       '2'},
    {"\033Os",          0,             KeyKind::character,       '3'},
    {"\033Ot",          0,             KeyKind::character,       '4'},
    {"\033Ou",          0,             KeyKind::character,       '5'},
    {"\033Ov",          0,             KeyKind::character,       '6'},
    {"\033Ow",          0,             KeyKind::character,       '7'},
    {"\033Ox",          0,             KeyKind::character,       '8'},
    {"\033Oy",          0,             KeyKind::character,       '9'},
    {"\033On",          0,             KeyKind::character,       '.'},
    {"\033Ok",          0,             KeyKind::character,       '+'},
    {"\033Om",          0,             KeyKind::character,       '-'},
    {"\033Oj",          0,             KeyKind::character,       '*'},
    {"\033Oo",          0,             KeyKind::character,       '/'},
};

// Curses codes KEY_F(n) beyond the table, numbered as the xterm descriptions number them.
struct FunctionKeyBlock {
    int first;  // KEY_F(first) is F1 of the block
    KeyKind kind;
};
constexpr FunctionKeyBlock function_key_blocks[] = {
    {1, KeyKind::function},       {13, KeyKind::shift_function}, {25, KeyKind::ctrl_function},
    {37, KeyKind::ctrl_function}, {49, KeyKind::alt_function},   {61, KeyKind::alt_function},
};

// Codes handed to define_key: far above the ones curses numbers itself.
constexpr int defined_key_base = 0x4000;

std::uint16_t resolve(KeyKind kind, std::uint16_t value) {
    switch (kind) {
        case KeyKind::word: return value;
        case KeyKind::character:
            return keys::for_character(static_cast<unsigned char>(value)).value_or(keys::unknown);
        case KeyKind::function: return keys::function_key(value);
        case KeyKind::shift_function: return keys::shift_function_key(value);
        case KeyKind::ctrl_function: return keys::ctrl_function_key(value);
        case KeyKind::alt_function: return keys::alt_function_key(value);
    }
    return keys::unknown;
}

// xterm's modifier parameter is 1 + (Shift 1, Alt 2, Ctrl 4); the PC BIOS lets Alt win
// over Ctrl over Shift.
KeyKind modified(KeyKind plain, int parameter) {
    if (plain != KeyKind::function || parameter < 2) return plain;
    const int bits = parameter - 1;
    if (bits & 2) return KeyKind::alt_function;
    if (bits & 4) return KeyKind::ctrl_function;
    if (bits & 1) return KeyKind::shift_function;
    return plain;
}

std::uint16_t keystroke_for_curses_key(int code) {
    for (const KeyBinding& binding : key_table) {
        if (binding.curses_key != 0 && binding.curses_key == code) return resolve(binding.kind, binding.value);
    }
    if (code >= KEY_F(1) && code <= KEY_F(63)) {
        const int n = code - KEY_F0;
        for (auto it = std::rbegin(function_key_blocks); it != std::rend(function_key_blocks); ++it) {
            if (n >= it->first) {
                const int number = n - it->first + 1;
                return number <= 12 ? resolve(it->kind, static_cast<std::uint16_t>(number)) : keys::unknown;
            }
        }
    }
    return keys::unknown;
}

// ---------------------------------------------------------------------------------------
// Looks: how an attribute byte shows on this terminal.

// PC colour order (black blue green cyan red magenta brown grey) to the terminal's.
constexpr std::array<short, 8> terminal_colour_of = {0, 4, 2, 6, 1, 5, 3, 7};

struct Look {
    short foreground = -1;  // terminal colour index, -1 the terminal's default
    short background = -1;
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool blink = false;
    bool invisible = false;  // shown as a blank
    friend bool operator==(const Look&, const Look&) = default;
};

// In colour, the high bit blinks, as on a PC after a mode set. A terminal with 8 colours
// shows a bright foreground bold.
Look colour_look(std::uint8_t attribute, int terminal_colours) {
    Look look;
    const int fg = attribute & 0x0F;
    look.foreground = terminal_colour_of[fg & 7];
    if (fg & 8) {
        if (terminal_colours >= 16) {
            look.foreground = static_cast<short>(look.foreground + 8);
        } else {
            look.bold = true;
        }
    }
    look.background = terminal_colour_of[(attribute >> 4) & 7];
    look.blink = (attribute & 0x80) != 0;
    return look;
}

// As a monochrome adapter shows it: no colour, bit 3 intense, foreground 1 on black
// underlined, 70h reverse, 00h invisible, the rest normal.
Look monochrome_look(std::uint8_t attribute) {
    Look look;
    const int fg = attribute & 0x07;
    const int bg = (attribute >> 4) & 0x07;
    if (fg == 0 && bg == 0) {
        look.invisible = true;
        return look;
    }
    look.reverse = fg == 0 && bg == 7;
    look.underline = fg == 1 && bg == 0;
    look.bold = (attribute & 0x08) != 0;
    look.blink = (attribute & 0x80) != 0;
    return look;
}

// Single-line line-drawing stand-ins (the acsc letters of curses) for a terminal without
// UTF-8; the double lines of code page 437 have none of their own, so they draw single.
struct AlternateGlyph {
    std::uint8_t code;
    char acs;
};
// Ref: the acsc letters of the VT100 line-drawing set, as curses names them.
constexpr AlternateGlyph alternate_glyphs[] = {
    // code  acsc         code  acsc         code  acsc         code  acsc
    {0xB3, 'x'},       {0xBA, 'x'},       {0xC4, 'q'},       {0xCD, 'q'},        // │ ║ ─ ═
    {0xDA, 'l'},       {0xD5, 'l'},       {0xD6, 'l'},       {0xC9, 'l'},        // ┌ ╒ ╓ ╔
    {0xBF, 'k'},       {0xB8, 'k'},       {0xB7, 'k'},       {0xBB, 'k'},        // ┐ ╕ ╖ ╗
    {0xC0, 'm'},       {0xD4, 'm'},       {0xD3, 'm'},       {0xC8, 'm'},        // └ ╘ ╙ ╚
    {0xD9, 'j'},       {0xBE, 'j'},       {0xBD, 'j'},       {0xBC, 'j'},        // ┘ ╛ ╜ ╝
    {0xC3, 't'},       {0xC6, 't'},       {0xC7, 't'},       {0xCC, 't'},        // ├ ╞ ╟ ╠
    {0xB4, 'u'},       {0xB5, 'u'},       {0xB6, 'u'},       {0xB9, 'u'},        // ┤ ╡ ╢ ╣
    {0xC2, 'w'},       {0xD1, 'w'},       {0xD2, 'w'},       {0xCB, 'w'},        // ┬ ╤ ╥ ╦
    {0xC1, 'v'},       {0xCF, 'v'},       {0xD0, 'v'},       {0xCA, 'v'},        // ┴ ╧ ╨ ╩
    {0xC5, 'n'},       {0xD8, 'n'},       {0xD7, 'n'},       {0xCE, 'n'},        // ┼ ╪ ╫ ╬
    {0xB0, 'a'},       {0xB1, 'a'},       {0xB2, 'h'},       {0xDB, '0'},        // ░ ▒ ▓ █
    {0x18, '-'},       {0x19, '.'},       {0x1A, '+'},       {0x1B, ','},        // ↑ ↓ → ←
    {0x1E, '-'},       {0x1F, '.'},       {0x10, '+'},       {0x11, ','},        // ▲ ▼ ► ◄
    {0x04, '`'},       {0x9C, '}'},       {0xE3, '{'},       {0xF1, 'g'},        // ♦ £ π ±
    {0xF2, 'z'},       {0xF3, 'y'},       {0xF8, 'f'},       {0xF9, '~'},        // ≥ ≤ ° ∙
    {0xFA, '~'},       {0xFE, '~'},                                              // · ■
};

constexpr std::array<char, 256> make_alternate_table() {
    std::array<char, 256> table{};
    for (const AlternateGlyph& g : alternate_glyphs) table[g.code] = g.acs;
    return table;
}
constexpr std::array<char, 256> alternate_of = make_alternate_table();

bool glyph_is_blank(std::uint8_t code) { return code == 0x20 || code == 0x00 || code == 0xFF; }

// ---------------------------------------------------------------------------------------

TerminalBackend::State* active_state = nullptr;  // for the terminate handler

}  // namespace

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
    std::vector<std::uint16_t> defined_keys;  // keystroke of defined_key_base + i
    std::array<int, 17 * 17> pairs{};        // (foreground + 1) * 17 + background + 1 -> pair
    int next_pair = 1;
    std::deque<std::uint16_t> typeahead;
    Clock::time_point last_render{};
    int cursor_visibility = -1;
    bool too_small = false;

    ~State();
    void define_keys();
    std::optional<std::uint16_t> read_key();  // one key if the terminal has one now
    void wait_readable(int extra_fd);         // until the terminal, extra_fd or a signal
    void service_signals(const Machine& machine);
    void apply_resize();
    void render(const Machine& machine);
    void render_notice(int needed_columns, int needed_rows);
    void render_cells(const Machine& machine, int rows, int columns);
    Look look_of(const Machine& machine, std::uint8_t attribute) const;
    int pair_for(short foreground, short background);
    [[noreturn]] void finish(const Machine& machine, int status);
    void restore();
    std::string replay(const Machine& machine) const;
};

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
        endwin();
    }
}

void TerminalBackend::State::define_keys() {
    for (const KeyBinding& binding : key_table) {
        if (binding.sequence == nullptr) continue;
        std::string sequence = binding.sequence;
        const std::size_t star = sequence.find('*');
        const int first = star == std::string::npos ? 0 : 2;
        const int last = star == std::string::npos ? 0 : 8;
        for (int parameter = first; parameter <= last; ++parameter) {
            if (star != std::string::npos) sequence[star] = static_cast<char>('0' + parameter);
            const int code = defined_key_base + static_cast<int>(defined_keys.size());
            // define_key replaces a binding the terminal description gave the sequence.
            if (define_key(sequence.c_str(), code) == OK) {
                defined_keys.push_back(resolve(modified(binding.kind, parameter), binding.value));
            }
        }
    }
}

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
        const int index = code - defined_key_base;
        if (index >= 0 && index < static_cast<int>(defined_keys.size())) return defined_keys[index];
        return keystroke_for_curses_key(code);
    }
    if (ch < 0x80) return keys::for_character(static_cast<unsigned char>(ch)).value_or(keys::unknown);
    return keys::unknown;  // a character no US-layout key types
}

void TerminalBackend::State::wait_readable(int extra_fd) {
    pollfd fds[3] = {{tty, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}, {extra_fd, POLLIN, 0}};
    const nfds_t count = extra_fd >= 0 ? 3 : 2;
    if (pending_signal != 0 || pending_resize != 0) return;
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

void TerminalBackend::State::service_signals(const Machine& machine) {
    drain_wake_pipe();
    if (pending_signal != 0) finish(machine, 128 + pending_signal);
    if (pending_resize != 0) {
        apply_resize();
        render(machine);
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

void TerminalBackend::State::render_cells(const Machine& machine, int rows, int columns) {
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const Cell cell = machine.cell(row, column);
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
    const bool on_screen = cursor.row < rows && cursor.column < columns;
    const int visibility = (on_screen && (cursor.shape & 0x2000) == 0) ? 1 : 0;
    if (on_screen) move(cursor.row, cursor.column);
    if (visibility != cursor_visibility) {
        curs_set(visibility);
        cursor_visibility = visibility;
    }
}

void TerminalBackend::State::render(const Machine& machine) {
    if (ended) return;
    if (pending_resize != 0) apply_resize();
    const int rows = machine.rows();
    const int columns = machine.read_video_state().columns;
    werase(stdscr);
    too_small = LINES < rows || COLS < columns;
    if (too_small) {
        render_notice(columns, rows);
        if (cursor_visibility != 0) {
            curs_set(0);
            cursor_visibility = 0;
        }
    } else {
        render_cells(machine, rows, columns);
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
    const Look cleared = look_of(machine, blank_attribute);
    auto plain_blank = [&](const Cell& cell) {
        return glyph_is_blank(cell.character) && look_of(machine, cell.attribute) == cleared;
    };
    auto row_end = [&](int row) {
        int end = columns;
        while (end > 0 && plain_blank(machine.cell(row, end - 1))) --end;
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

void TerminalBackend::State::finish(const Machine& machine, int status) {
    if (!ended) {
        render(machine);
        restore();
        write_all(tty, replay(machine));
    }
    if (!held_error.empty()) write_all(STDERR_FILENO, held_error);
    std::exit(status);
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
    state->tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (state->tty < 0) {
        reason = std::string("no terminal (/dev/tty: ") + std::strerror(errno) + ")";
        return nullptr;
    }
    const int input_fd = ::fcntl(state->tty, F_DUPFD_CLOEXEC, 0);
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
    // Asked first on its own: newterm on an unknown type leaves an allocation behind.
    int lookup = 0;
    if (setupterm(term, state->tty, &lookup) != OK) {
        reason = std::string("cannot use terminal type '") + term + "'";
        return nullptr;
    }
    del_curterm(cur_term);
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
    state->define_keys();

    const char* no_color = std::getenv("NO_COLOR");
    const bool colour_wanted = no_color == nullptr || *no_color == '\0';
    if (colour_wanted && has_colors() && start_color() == OK) {
        use_default_colors();  // else endwin wipes the last row in the pair colours
        state->terminal_colours = COLORS;
        state->colour = COLORS >= 8;
    }

    active_state = state.get();
    std::set_terminate([] {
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
        if (!s.too_small && !s.typeahead.empty()) {
            const std::uint16_t key = s.typeahead.front();
            s.typeahead.pop_front();
            return key;
        }
        if (const auto key = s.read_key()) {
            // While the notice shows, keys would act on a screen no one sees; only
            // Ctrl-C still ends the run.
            if (!s.too_small || *key == keys::ctrl_c) return *key;
            continue;
        }
        if (pending_resize != 0) continue;
        s.wait_readable(-1);
    }
}

long TerminalBackend::read_input(const Machine& machine, std::span<char> buffer) {
    State& s = *state_;
    for (;;) {
        s.service_signals(machine);
        // Keys typed meanwhile: Ctrl-C ends the run as at a prompt, the rest wait their turn.
        while (const auto key = s.read_key()) {
            if (*key == keys::ctrl_c) s.finish(machine, 130);
            if (s.typeahead.size() < typeahead_capacity) s.typeahead.push_back(*key);
        }
        if (pending_resize != 0) continue;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, 0);
        if (ready > 0) {
            if (Clock::now() - s.last_render >= render_interval) s.render(machine);
            const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
            if (n >= 0) return static_cast<long>(n);
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        } else if (ready < 0 && errno != EINTR) {
            return -1;
        }
        // The program is about to wait for its input: the screen must be current.
        s.render(machine);
        s.wait_readable(STDIN_FILENO);
    }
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
