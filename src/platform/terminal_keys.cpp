/*
 * Turns what a terminal sends for a key into PC keystroke words, with one table feeding two ways
 * of lookup. define() registers each byte sequence with curses under a private code counted up
 * from defined_key_base and stores the finished keystroke in defined_ at the same offset, so a
 * later lookup is an index. Codes outside that range come from the terminal description and are
 * searched for in key_table, then in function_key_blocks. Ordinary characters skip both and go by
 * their ASCII value. define() has to run with a curses screen current and before keys are read, or
 * its sequences have no codes to look up.
 */
#include "platform/terminal_keys.hpp"

#include <iterator>
#include <string>

#include "platform/keys.hpp"

#include "platform/terminal_curses.hpp"

namespace platform {
namespace {

// One table: the byte sequences that terminals send (defined into curses, so the
// terminal description's own numbering of F13.. cannot mislead), and the curses codes of
// the description for sequences the table lacks. A '*' in a sequence is the xterm
// modifier parameter 2..8 and stands for seven bindings.

enum class KeyKind : std::uint8_t { word, character, function, shift_function, ctrl_function, alt_function };

// A row may serve both lookups: "\033[A" with KEY_UP is registered as a sequence and also answers
// when curses reports KEY_UP by itself. The two fields are independent, so a row with null and 0
// would bind nothing.
struct KeyBinding {
    const char* sequence;  // null: the row names a curses code only
    int curses_key;        // 0: the row names a sequence only
    // Decides how resolve() reads value. Only rows of kind function change with a modifier
    // parameter, so a '*' in a row of another kind would give seven bindings of the same
    // keystroke.
    KeyKind kind;
    std::uint16_t value;   // the word, the character, or the F-key number
};

// Tab's scan code with a zero character byte, which is how the PC BIOS tells Shift+Tab from Tab.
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
    // The block runs from here up to the next block's first, so no length is stored.
    int first;  // KEY_F(first) is F1 of the block
    KeyKind kind;
};
// Must stay in ascending order, since the lookup walks it backwards and takes the first block that
// starts at or below n. Two kinds appear twice because the xterm descriptions number Ctrl+Shift
// from 37 and Alt+Shift from 61, and Shift gives way to Ctrl and Alt here just as in modified().
constexpr FunctionKeyBlock function_key_blocks[] = {
    {1, KeyKind::function},       {13, KeyKind::shift_function}, {25, KeyKind::ctrl_function},
    {37, KeyKind::ctrl_function}, {49, KeyKind::alt_function},   {61, KeyKind::alt_function},
};

// Codes handed to define_key: far above the ones curses numbers itself.
constexpr int defined_key_base = 0x4000;

// Here value changes meaning with kind: a finished keystroke word passes through untouched, a
// character is looked up, and an F-key number counts from 1.
std::uint16_t resolve(KeyKind kind, std::uint16_t value) {
    switch (kind) {
        case KeyKind::word: return value;
        case KeyKind::character:
            // The lookup may come back empty; keys::unknown then stands in, so callers get a
            // keystroke word in every case.
            return keys::for_character(static_cast<unsigned char>(value)).value_or(keys::unknown);
        case KeyKind::function: return keys::function_key(value);
        case KeyKind::shift_function: return keys::shift_function_key(value);
        case KeyKind::ctrl_function: return keys::ctrl_function_key(value);
        case KeyKind::alt_function: return keys::alt_function_key(value);
    }
    // Reached only by a kind that is none of the enumerators; it keeps the function from ending
    // without a value.
    return keys::unknown;
}

// xterm's modifier parameter is 1 + (Shift 1, Alt 2, Ctrl 4); the PC BIOS lets Alt win
// over Ctrl over Shift.
KeyKind modified(KeyKind plain, int parameter) {
    // Parameter 0 is what define() passes for a sequence without a '*', and it leaves the kind
    // alone.
    if (plain != KeyKind::function || parameter < 2) return plain;
    const int bits = parameter - 1;
    // The order of these tests is the precedence. Parameter 6 gives bits 5, Ctrl and Shift, and
    // ends as Ctrl; parameter 8 gives bits 7, all three, and ends as Alt.
    if (bits & 2) return KeyKind::alt_function;
    if (bits & 4) return KeyKind::ctrl_function;
    if (bits & 1) return KeyKind::shift_function;
    // Parameters 2 to 8 have at least one of the three bits set and return above; a 9 would give
    // bits 8 and leave the key plain.
    return plain;
}

// Looks up a code that define() did not hand out. The table goes first, so a row naming a KEY_F
// code would take precedence over the blocks.
std::uint16_t keystroke_for_curses_key(int code) {
    for (const KeyBinding& binding : key_table) {
        // Rows without a curses code hold 0, so the first test keeps a code of 0 from matching
        // them.
        if (binding.curses_key != 0 && binding.curses_key == code) return resolve(binding.kind, binding.value);
    }
    // Curses reserves function key numbers 0 to 63. KEY_F(0) is left out because the blocks start
    // at 1.
    if (code >= KEY_F(1) && code <= KEY_F(63)) {
        const int n = code - KEY_F0;
        // From the highest block down, so the first one that fits is the right one. For KEY_F(30),
        // 61, 49 and 37 are too high and 25 fits; number becomes 30 - 25 + 1 = 6, giving Ctrl+F6.
        for (auto it = std::rbegin(function_key_blocks); it != std::rend(function_key_blocks); ++it) {
            if (n >= it->first) {
                const int number = n - it->first + 1;
                // With blocks 12 apart and n at most 63, number stays within 12. The test keeps a
                // number beyond F12 out of resolve() if a block is ever removed or moved.
                return number <= 12 ? resolve(it->kind, static_cast<std::uint16_t>(number)) : keys::unknown;
            }
        }
    }
    return keys::unknown;
}

}  // namespace

// defined_ is not cleared first, so a repeated call goes on with fresh codes after the earlier
// ones, and those stay valid as indexes.
void TerminalKeys::define() {
    for (const KeyBinding& binding : key_table) {
        // A std::string must not be built from a null pointer; such rows are found by their curses
        // code alone.
        if (binding.sequence == nullptr) continue;
        // A copy, because the '*' is overwritten in place for each parameter.
        std::string sequence = binding.sequence;
        const std::size_t star = sequence.find('*');
        // Without a '*' both bounds are 0 and the loop runs exactly once.
        const int first = star == std::string::npos ? 0 : 2;
        const int last = star == std::string::npos ? 0 : 8;
        for (int parameter = first; parameter <= last; ++parameter) {
            // The position was found before the loop, since the first pass already removes the
            // '*'. One digit replaces one character, so it stays right, but only for parameters up
            // to 9.
            if (star != std::string::npos) sequence[star] = static_cast<char>('0' + parameter);
            // The size before the push is the index the new keystroke will get, which ties the
            // code to its place in defined_.
            const int code = defined_key_base + static_cast<int>(defined_.size());
            // define_key replaces a binding the terminal description gave the sequence.
            if (define_key(sequence.c_str(), code) == OK) {
                // Pushed only when curses accepted the sequence; a refused code is simply offered
                // to the next one and the numbering keeps no gaps. For "\033[1;*P" with parameter
                // 5, bits are 4, the kind becomes ctrl_function and Ctrl+F1 is stored.
                defined_.push_back(resolve(modified(binding.kind, parameter), binding.value));
            }
        }
    }
}

std::uint16_t TerminalKeys::keystroke_for_code(int code) const {
    const int index = code - defined_key_base;
    // The codes curses numbers itself lie below the base and give a negative index, so both bounds
    // are needed before indexing. A code past the last defined one also falls through and ends as
    // keys::unknown unless the table names it.
    if (index >= 0 && index < static_cast<int>(defined_.size())) return defined_[index];
    return keystroke_for_curses_key(code);
}

std::uint16_t TerminalKeys::keystroke_for_character(unsigned long character) {
    // The range is tested before the cast to one byte; otherwise character 0x141 would be cut to
    // 0x41 and come back as the key for 'A'.
    if (character < 0x80) return keys::for_character(static_cast<unsigned char>(character)).value_or(keys::unknown);
    return keys::unknown;  // a character no US-layout key types
}

}  // namespace platform
