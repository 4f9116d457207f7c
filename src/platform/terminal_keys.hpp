// The keys of a terminal as PC keystroke words: one table of the byte sequences terminals
// send, defined into curses, and the curses codes of the terminal description.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class TerminalKeys {
public:
    // Binds every sequence of the table in the curses screen now current.
    void define();
    // The keystroke for a curses key code (wget_wch's KEY_CODE_YES); keys::unknown for a
    // key the PC has no scan code for.
    std::uint16_t keystroke_for_code(int code) const;
    // The keystroke for a character that wget_wch delivered.
    static std::uint16_t keystroke_for_character(unsigned long character);

private:
    std::vector<std::uint16_t> defined_;  // keystroke of defined_key_base + i
};

}  // namespace platform
