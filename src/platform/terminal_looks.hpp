// Looks: how an attribute byte and a code-page-437 glyph show on this terminal, in colour
// or as a monochrome adapter shows them. No curses here: the renderer applies a Look.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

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
Look colour_look(std::uint8_t attribute, int terminal_colours);

// As a monochrome adapter shows it: no colour, bit 3 intense, foreground 1 on black
// underlined, 70h reverse, 00h invisible, the rest normal.
Look monochrome_look(std::uint8_t attribute);

// Single-line line-drawing stand-ins (the acsc letters of curses) for a terminal without
// UTF-8, by code; 0 where a code has none.
extern const std::array<char, 256> alternate_of;

bool glyph_is_blank(std::uint8_t code);

}  // namespace platform
