/*
 * Connects the machine to a web page: short JavaScript bodies call Module.page, and the backend's
 * methods wrap them. The page sees the video memory only when a method draws it: before a key
 * wait, at intervals while a reply file is read, and at either end of the run. Module.page must be
 * set before a WebBackend is constructed, because the constructor already queries it. The
 * functions at the end write the key, attribute and glyph tables as text.
 */
#include "platform/web.hpp"

#include <csignal>
#include <cstdlib>

#include <emscripten.h>

#include "platform/cp437.hpp"
#include "platform/keys.hpp"
#include "platform/machine.hpp"
#include "platform/terminal_looks.hpp"

// The page's side: `Module.page`, set by the script that starts the run (web/mapconv.js).
// clang-format off
EM_JS(void, page_draw, (const std::uint8_t* memory, int columns, int rows, int mode,
                        int cursor_row, int cursor_column, int cursor_visible, int cursor_shape), {
    Module.page.draw(HEAPU8.subarray(memory, memory + columns * rows * 2), columns, rows, mode,
                     cursor_row, cursor_column, cursor_visible !== 0, cursor_shape);
});
EM_ASYNC_JS(int, page_next_key, (), { return await Module.page.nextKey(); });
// A timer, not an already resolved promise: the browser gets to paint and handle events only
// between tasks.
EM_ASYNC_JS(void, page_yield, (), { await new Promise((resolve) => setTimeout(resolve, 0)); });
// The promise is never resolved, so the caller stays suspended for good.
EM_ASYNC_JS(void, page_halt, (), { await new Promise(() => {}); });
// An empty typed array is still true in JavaScript, so an empty reply file counts as redirected
// input.
EM_JS(int, page_input_redirected, (), { return Module.page.input ? 1 : 0; });
EM_JS(int, page_monochrome, (), { return Module.page.monochrome ? 1 : 0; });
// Copies what is left, up to size, and advances the page's position: with 100 bytes and the
// position at 96, a read of 64 returns 4 and the next returns 0.
EM_JS(int, page_read_input, (char* buffer, int size), {
    const page = Module.page;
    const count = Math.min(size, page.input.length - page.inputPosition);
    HEAPU8.set(page.input.subarray(page.inputPosition, page.inputPosition + count), buffer);
    page.inputPosition += count;
    return count;
});
// slice hands the page its own copy, which stays valid after the C++ buffer is reused.
EM_JS(void, page_error, (const char* bytes, int length), {
    Module.page.error(HEAPU8.slice(bytes, bytes + length));
});
EM_JS(void, page_bell, (), { Module.page.bell(); });
EM_JS(void, page_exited, (int status, int signal), { Module.page.exited(status, signal); });
EM_JS(void, page_print_screen, (const char* text, int length), {
    Module.page.printScreen(UTF8ToString(text, length));
});
// The string is allocated on the C++ heap, and the caller must free it.
EM_JS(char*, page_environment, (), {
    return allocateUTF8((Module.page.environment || []).join("\n"));
});
EM_JS(double, page_clock_ms, (), { return performance.now(); });
// Fills seven ints, so fields must have room for them. HEAP32 is indexed by int, hence the address
// shifted by 2; getMonth counts from 0, hence the 1 added; 987 milliseconds become 98 hundredths.
EM_JS(void, page_date, (int* fields), {
    const d = new Date();
    const values = [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(),
                    d.getSeconds(), Math.floor(d.getMilliseconds() / 10)];
    for (let i = 0; i < values.length; ++i) HEAP32[(fields >> 2) + i] = values[i];
});
// clang-format on

namespace platform {
namespace {
// While a reply file is read, the page is drawn and given its turn this often.
constexpr double yield_interval_ms = 30;
}  // namespace

WebBackend::WebBackend()
    : redirected_(page_input_redirected() != 0), monochrome_(page_monochrome() != 0) {
    char* entries = page_environment();
    std::string_view all(entries);
    while (!all.empty()) {
        // The last entry has no newline after it: find then gives npos, which min turns into the
        // rest of the text. "A=1\n\nB=2" yields A=1 and B=2, the empty line being skipped.
        const std::size_t end = std::min(all.find('\n'), all.size());
        if (end > 0) environment_.emplace_back(all.substr(0, end));
        // Steps over the newline too, but not past the end, which remove_prefix does not allow.
        all.remove_prefix(std::min(end + 1, all.size()));
    }
    // The entries were copied into strings above, so no view into this buffer remains in use.
    std::free(entries);
}

void WebBackend::configure(Machine& machine) { machine.set_video_mode(monochrome_ ? 7 : 3); }

void WebBackend::draw(const Machine& machine) const {
    const auto memory = machine.segment(machine.display_segment());
    const VideoState video = machine.read_video_state();
    const CursorState cursor = machine.read_cursor();
    const int rows = machine.rows();
    // A PC cursor is hidden by bit 5 of its top scan line, or by leaving the screen.
    const bool visible =
        (cursor.shape & 0x2000) == 0 && cursor.row < rows && cursor.column < video.columns;
    // The page reads columns * rows * 2 bytes from this address, 4000 for 80 by 25, through a view
    // and not a copy.
    page_draw(memory.data(), video.columns, rows, video.mode, cursor.row, cursor.column,
              visible ? 1 : 0, cursor.shape);
}

std::uint16_t WebBackend::wait_keystroke(const Machine& machine) {
    draw(machine);
    return static_cast<std::uint16_t>(page_next_key());
}

// Without the yield, a long reply file would be consumed with the page frozen, as these reads
// never wait for a key.
long WebBackend::read_input(const Machine& machine, std::span<char> buffer) {
    const double now = page_clock_ms();
    if (now - last_yield_ms_ >= yield_interval_ms) {
        draw(machine);
        page_yield();
        // Read again after the yield, so that the time spent drawing and waiting does not count
        // towards the next interval.
        last_yield_ms_ = page_clock_ms();
    }
    return page_read_input(buffer.data(), static_cast<int>(buffer.size()));
}

void WebBackend::write_error(std::string_view bytes) {
    page_error(bytes.data(), static_cast<int>(bytes.size()));
}

void WebBackend::bell(const Machine&) { page_bell(); }

// The last screen must be drawn before the halt, since nothing runs here afterwards.
void WebBackend::exit(const Machine& machine, int status) {
    draw(machine);
    page_exited(status, 0);
    page_halt();
    std::abort();  // the halt does not come back
}

// Reports the status as a shell does, 130 for SIGINT (2), with the signal's number beside it.
void WebBackend::end_by_signal(const Machine& machine, int number) {
    draw(machine);
    page_exited(128 + number, number);
    page_halt();
    std::abort();
}

DateTime WebBackend::now() const {
    int f[7] = {};
    page_date(f);
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
}

void WebBackend::print_screen(const Machine&, std::string_view text) {
    page_print_screen(text.data(), static_cast<int>(text.size()));
}

// The index in "characters" is the character's code, so every code needs an entry, if only 0.
std::string web_key_table() {
    std::string json = "{\"characters\":[";
    for (int c = 0; c < 128; ++c) {
        if (c > 0) json += ',';
        json += std::to_string(keys::for_character(static_cast<unsigned char>(c)).value_or(0));
    }
    json += "]";
    // Four words for each key, in the order plain, Shift, Ctrl, Alt.
    for (int n = 1; n <= 12; ++n) {
        json += ",\"F" + std::to_string(n) + "\":[" + std::to_string(keys::function_key(n)) + ',' +
                std::to_string(keys::shift_function_key(n)) + ',' +
                std::to_string(keys::ctrl_function_key(n)) + ',' +
                std::to_string(keys::alt_function_key(n)) + ']';
    }
    // Named as the page's KeyboardEvent.key names them.
    const struct {
        const char* name;
        std::uint16_t key;
    } named[] = {{"Enter", keys::enter},     {"Escape", keys::escape},     {"Backspace", keys::backspace},
                 {"Tab", keys::tab},         {"ArrowUp", keys::up},        {"ArrowDown", keys::down},
                 {"ArrowLeft", keys::left},  {"ArrowRight", keys::right},  {"Home", keys::home},
                 {"End", keys::end},         {"PageUp", keys::page_up},    {"PageDown", keys::page_down},
                 {"Insert", keys::insert},   {"Delete", keys::del},        {"unknown", keys::unknown}};
    // Names go in unescaped, so they must hold no quote or backslash.
    for (const auto& k : named) json += ",\"" + std::string(k.name) + "\":" + std::to_string(k.key);
    return json + "}";
}

std::string web_monochrome_table() {
    std::string json = "[";
    for (int a = 0; a < 256; ++a) {
        const Look look = monochrome_look(static_cast<std::uint8_t>(a));
        // The flags add up: bold and reverse together give 5.
        const int flags = (look.bold ? 1 : 0) | (look.underline ? 2 : 0) | (look.reverse ? 4 : 0) |
                          (look.invisible ? 8 : 0);
        if (a > 0) json += ',';
        json += std::to_string(flags);
    }
    return json + "]";
}

// Appended in code order, so a glyph is found by counting characters, not bytes.
std::string web_glyphs() {
    std::string text;
    for (int c = 0; c < 256; ++c) cp437::append_utf8(text, cp437::to_unicode(static_cast<std::uint8_t>(c)));
    return text;
}

}  // namespace platform
