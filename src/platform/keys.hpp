// PC keystroke words: BIOS scan code in the high byte, character code in the low byte.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::keys {

constexpr std::uint16_t keystroke(std::uint8_t scan, std::uint8_t character) {
    return static_cast<std::uint16_t>(scan << 8 | character);
}
constexpr std::uint8_t scan_code(std::uint16_t keystroke) { return keystroke >> 8; }
constexpr std::uint8_t character(std::uint16_t keystroke) { return keystroke & 0xFF; }

// F1..F10 are 3Bh..44h, F11 85h, F12 86h; the shifted, control and alt forms follow the
// PC AT keyboard BIOS.
std::uint16_t function_key(int number);        // 1..12
std::uint16_t shift_function_key(int number);  // 54h..5Dh, 87h, 88h
std::uint16_t ctrl_function_key(int number);   // 5Eh..67h, 89h, 8Ah
std::uint16_t alt_function_key(int number);    // 68h..71h, 8Bh, 8Ch

inline constexpr std::uint16_t enter = keystroke(0x1C, 0x0D);
inline constexpr std::uint16_t escape = keystroke(0x01, 0x1B);
inline constexpr std::uint16_t backspace = keystroke(0x0E, 0x08);
inline constexpr std::uint16_t tab = keystroke(0x0F, 0x09);
inline constexpr std::uint16_t up = keystroke(0x48, 0xE0);
inline constexpr std::uint16_t down = keystroke(0x50, 0xE0);
inline constexpr std::uint16_t left = keystroke(0x4B, 0xE0);
inline constexpr std::uint16_t right = keystroke(0x4D, 0xE0);
inline constexpr std::uint16_t home = keystroke(0x47, 0xE0);
inline constexpr std::uint16_t end = keystroke(0x4F, 0xE0);
inline constexpr std::uint16_t page_up = keystroke(0x49, 0xE0);
inline constexpr std::uint16_t page_down = keystroke(0x51, 0xE0);
inline constexpr std::uint16_t insert = keystroke(0x52, 0xE0);
inline constexpr std::uint16_t del = keystroke(0x53, 0xE0);
inline constexpr std::uint16_t ctrl_c = keystroke(0x2E, 0x03);
inline constexpr std::uint16_t ctrl_d = keystroke(0x20, 0x04);
inline constexpr std::uint16_t ctrl_u = keystroke(0x16, 0x15);
inline constexpr std::uint16_t ctrl_z = keystroke(0x2C, 0x1A);
// A key the PC has no scan code for: the menu does not know it.
inline constexpr std::uint16_t unknown = keystroke(0xFF, 0x00);

// The keystroke that types this byte on a US keyboard: printable ASCII, Ctrl-letters
// (01h..1Ah), Enter for '\r' and '\n', Tab, Backspace (08h and 7Fh), Esc.
// No value for the other bytes.
std::optional<std::uint16_t> for_character(unsigned char c);

}  // namespace platform::keys
