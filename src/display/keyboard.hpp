// Keyboard, bell, environment switches, and the display, printer and clock services.
// No state: every call asks the machine or the environment afresh.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/machine.hpp"

namespace display {

using platform::Machine;

std::int16_t read_scan_code(Machine& m);  // waits for a key; its scan code 0..255
void beep(Machine& m);                    // BEL through the console; screen and cursor stay
std::int16_t prg_switch(Machine& m);      // 1 when TRQPRG is present
std::int16_t sno_switch(Machine& m);      // 1 when TRQSNO is present

// The value of the first entry "NAME=..." (exact, case-sensitive name), if any.
std::optional<std::string_view> find_switch(Machine& m, std::string_view name);

// ---- services the conversion program does not call ----

// TRQDSP's first two characters as a two-digit number, unchecked; 0 when absent.
// A one-character value reads as that one digit.
std::int16_t dsp_code(Machine& m);
// 1 when the console moves the cursor on ESC [1;1H; the screen is blank afterwards.
std::int16_t ansi_driver_present(Machine& m);
std::int16_t ega_state(Machine& m);  // 0 none, 1 EGA monochrome, 2 EGA colour
void set_palette_register(Machine& m, std::int16_t reg, std::int16_t value);
std::uint16_t get_cursor_shape(Machine& m);  // top scan line << 8 | bottom scan line
void set_cursor_shape(Machine& m, std::uint16_t shape);
void set_video_mode(Machine& m, std::int16_t mode);
void print_screen(Machine& m);
void show_date(Machine& m);  // "dd.mm.yy" at the console cursor, no line end
void show_time(Machine& m);  // "hh:mm:ss" at the console cursor, no line end

}  // namespace display
