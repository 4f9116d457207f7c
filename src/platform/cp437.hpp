// The display's built-in character set, code page 437, as Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace platform::cp437 {

// All 256 codes have a visible glyph: 0..31 as the PC shows them (☺☻♥…), 127 as ⌂.
// Code 0 and 255 show as a blank, as on the PC.
char32_t to_unicode(std::uint8_t code);

// A printable ASCII stand-in for terminals without UTF-8: box drawing as + - |,
// everything outside 20h..7Eh as a near letter or '?'. Never a control byte.
char to_ascii(std::uint8_t code);

void append_utf8(std::string& out, char32_t cp);

}  // namespace platform::cp437
