#include "platform/terminal_looks.hpp"

namespace platform {
namespace {

// PC colour order (black blue green cyan red magenta brown grey) to the terminal's.
constexpr std::array<short, 8> terminal_colour_of = {0, 4, 2, 6, 1, 5, 3, 7};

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

}  // namespace

constinit const std::array<char, 256> alternate_of = make_alternate_table();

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

bool glyph_is_blank(std::uint8_t code) { return code == 0x20 || code == 0x00 || code == 0xFF; }

}  // namespace platform
