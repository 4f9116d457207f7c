/*
 * Builds 16-bit keystroke words from function key numbers and from input bytes, by table lookup
 * and without any state. The four function key calls share one helper that works on a three-entry
 * row, while for_character settles the special bytes in a switch before it turns to the table of
 * printable characters. Input without a key is told in two ways: a function key number outside
 * 1..12 gives unknown, a byte gives an empty optional.
 */
#include "platform/keys.hpp"

#include <array>

namespace platform::keys {
namespace {

// Ref: PC AT keyboard BIOS scan codes, US layout. One row a character, 20h..7Eh.
struct Printable {
    char character;
    std::uint8_t scan;
};
// Indexed by character code less 20h, so the rows must stay in ASCII order without gaps. The
// lookups read scan alone; character is there for the reader.
constexpr std::array<Printable, 95> printable = {{
    {' ', 0x39}, {'!', 0x02}, {'"', 0x28}, {'#', 0x04}, {'$', 0x05}, {'%', 0x06}, {'&', 0x08},
    {'\'', 0x28}, {'(', 0x0A}, {')', 0x0B}, {'*', 0x09}, {'+', 0x0D}, {',', 0x33}, {'-', 0x0C},
    {'.', 0x34}, {'/', 0x35}, {'0', 0x0B}, {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05},
    {'5', 0x06}, {'6', 0x07}, {'7', 0x08}, {'8', 0x09}, {'9', 0x0A}, {':', 0x27}, {';', 0x27},
    {'<', 0x33}, {'=', 0x0D}, {'>', 0x34}, {'?', 0x35}, {'@', 0x03}, {'A', 0x1E}, {'B', 0x30},
    {'C', 0x2E}, {'D', 0x20}, {'E', 0x12}, {'F', 0x21}, {'G', 0x22}, {'H', 0x23}, {'I', 0x17},
    {'J', 0x24}, {'K', 0x25}, {'L', 0x26}, {'M', 0x32}, {'N', 0x31}, {'O', 0x18}, {'P', 0x19},
    {'Q', 0x10}, {'R', 0x13}, {'S', 0x1F}, {'T', 0x14}, {'U', 0x16}, {'V', 0x2F}, {'W', 0x11},
    {'X', 0x2D}, {'Y', 0x15}, {'Z', 0x2C}, {'[', 0x1A}, {'\\', 0x2B}, {']', 0x1B}, {'^', 0x07},
    {'_', 0x0C}, {'`', 0x29}, {'a', 0x1E}, {'b', 0x30}, {'c', 0x2E}, {'d', 0x20}, {'e', 0x12},
    {'f', 0x21}, {'g', 0x22}, {'h', 0x23}, {'i', 0x17}, {'j', 0x24}, {'k', 0x25}, {'l', 0x26},
    {'m', 0x32}, {'n', 0x31}, {'o', 0x18}, {'p', 0x19}, {'q', 0x10}, {'r', 0x13}, {'s', 0x1F},
    {'t', 0x14}, {'u', 0x16}, {'v', 0x2F}, {'w', 0x11}, {'x', 0x2D}, {'y', 0x15}, {'z', 0x2C},
    {'{', 0x1A}, {'|', 0x2B}, {'}', 0x1B}, {'~', 0x29},
}};

//                                   F1..F10 base   F11    F12
constexpr std::uint8_t plain[3] = {0x3B, 0x85, 0x86};
constexpr std::uint8_t shifted[3] = {0x54, 0x87, 0x88};
constexpr std::uint8_t control[3] = {0x5E, 0x89, 0x8A};
constexpr std::uint8_t alternate[3] = {0x68, 0x8B, 0x8C};

// F1..F10 count up from the first entry: shifted F5 is 54h + 4 = 58h. F11 and F12 lie outside that
// run and need their own entries.
std::uint16_t function_key_of(const std::uint8_t (&codes)[3], int number) {
    if (number >= 1 && number <= 10) return keystroke(static_cast<std::uint8_t>(codes[0] + number - 1), 0);
    if (number == 11) return keystroke(codes[1], 0);
    if (number == 12) return keystroke(codes[2], 0);
    return unknown;
}

}  // namespace

std::uint16_t function_key(int number) { return function_key_of(plain, number); }
std::uint16_t shift_function_key(int number) { return function_key_of(shifted, number); }
std::uint16_t ctrl_function_key(int number) { return function_key_of(control, number); }
std::uint16_t alt_function_key(int number) { return function_key_of(alternate, number); }

// The switch must come before the range tests: 0Dh also lies in 01h..1Ah and would otherwise come
// out as Ctrl-M, with scan code 32h instead of Enter's 1Ch.
std::optional<std::uint16_t> for_character(unsigned char c) {
    switch (c) {
        case '\r':
        case '\n': return enter;
        case '\t': return tab;
        case 0x08:
        case 0x7F: return backspace;
        case 0x1B: return escape;
        case 0x00: return keystroke(0x03, 0x00);  // Ctrl-@
        case 0x1C: return keystroke(0x2B, 0x1C);  // Ctrl-backslash
        case 0x1D: return keystroke(0x1B, 0x1D);  // Ctrl-]
        case 0x1E: return keystroke(0x07, 0x1E);  // Ctrl-^
        case 0x1F: return keystroke(0x0C, 0x1F);  // Ctrl-_
        default: break;
    }
    if (c >= 0x01 && c <= 0x1A) {  // Ctrl-A .. Ctrl-Z carry the letter's scan code
        // For 03h the index is 'a' + 3 - 1 - ' ' = 67, the row of 'c', which gives 2E03h, the same
        // word as ctrl_c.
        return keystroke(printable[static_cast<std::size_t>('a' + c - 1 - ' ')].scan, c);
    }
    if (c >= 0x20 && c <= 0x7E) return keystroke(printable[c - 0x20].scan, c);
    // Only 80h..FFh get here.
    return std::nullopt;
}

}  // namespace platform::keys
