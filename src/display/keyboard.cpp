/*
 * Thin calls on the Machine for keys, bell, clock and display adapter, plus switches read from its
 * environment entries. The presence switches and the TRQDSP number rest on find_switch(), and the
 * date and time share print_fields(), which sends its text through the console a byte at a time.
 * The ANSI test borrows the cursor and clear functions of the screen layer and so destroys what
 * was on display.
 */
#include "display/keyboard.hpp"

#include <cstdio>

#include "display/screen.hpp"
#include "platform/keys.hpp"

namespace display {
namespace {

// Three two-digit fields; the date and time go through the standard output stream,
// which is the console.
void print_fields(Machine& m, const char* format, int first, int second, int third) {
    // Fields from 0 up give two digits each, so with two separators the text is 8 characters and a
    // NUL. The remainder also shortens the year: 1994 becomes 94.
    char text[16];
    std::snprintf(text, sizeof text, format, first % 100, second % 100, third % 100);
    for (const char* c = text; *c != '\0'; ++c) m.console_output(static_cast<std::uint8_t>(*c));
}

}  // namespace

std::int16_t read_scan_code(Machine& m) { return platform::keys::scan_code(m.wait_keystroke()); }

void beep(Machine& m) { m.console_output(0x07); }

std::optional<std::string_view> find_switch(Machine& m, std::string_view name) {
    for (const std::string& entry : m.environment()) {
        // The size test comes first so that the '=' lookup stays inside the entry. That lookup
        // keeps TRQPRGX=1 from answering for TRQPRG, while "TRQPRG=" yields an empty value and
        // still counts as present.
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
            entry[name.size()] == '=') {
            return std::string_view(entry).substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

std::int16_t prg_switch(Machine& m) { return find_switch(m, "TRQPRG") ? 1 : 0; }

std::int16_t sno_switch(Machine& m) { return find_switch(m, "TRQSNO") ? 1 : 0; }

std::int16_t dsp_code(Machine& m) {
    const auto value = find_switch(m, "TRQDSP");
    if (!value || value->empty()) return 0;
    const int c0 = static_cast<signed char>((*value)[0]);
    if (value->size() == 1) return static_cast<std::int16_t>(c0 - '0');
    const int c1 = static_cast<signed char>((*value)[1]);
    // 528 is 10 * 48 + 48, the character codes of two zeros taken off in one go: "25" gives 10 *
    // 50 + 53 - 528 = 25.
    return static_cast<std::int16_t>(10 * c0 + c1 - 528);
}

std::int16_t ansi_driver_present(Machine& m) {
    set_cursor(m, 30, 30);  // below a 25-row screen, so plain output stays out of sight
    for (char c : std::string_view("\x1b[1;1H")) m.console_output(static_cast<std::uint8_t>(c));
    std::int16_t row = 0;
    std::int16_t column = 0;
    // The row must be read before clear_screen(), which homes the cursor itself and would make
    // every console look as if it had obeyed the sequence.
    get_cursor(m, row, column);
    clear_screen(m);
    return row != 30 ? 1 : 0;
}

std::int16_t ega_state(Machine& m) {
    const platform::EgaInformation info = m.ega_information();
    // BL is tested first, so BH is read as monochrome or colour only when an adapter was reported.
    if (info.bl == 0x10) return 0;
    return info.bh == 0 ? 2 : 1;
}

void set_palette_register(Machine& m, std::int16_t reg, std::int16_t value) {
    m.set_palette_register(static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(value));
}

std::uint16_t get_cursor_shape(Machine& m) { return m.read_cursor().shape; }

void set_cursor_shape(Machine& m, std::uint16_t shape) { m.set_cursor_shape(shape); }

void set_video_mode(Machine& m, std::int16_t mode) {
    m.set_video_mode(static_cast<std::uint8_t>(mode));
}

void print_screen(Machine& m) { m.print_screen(); }

void show_date(Machine& m) {
    const platform::DateTime now = m.date_time();
    // The year as its last two digits: "year - 1900" would print 01.01.100 in 2000.
    print_fields(m, "%02d.%02d.%02d", now.day, now.month, now.year);
}

void show_time(Machine& m) {
    const platform::DateTime now = m.date_time();
    print_fields(m, "%02d:%02d:%02d", now.hour, now.minute, now.second);
}

}  // namespace display
