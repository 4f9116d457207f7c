// A machine on the headless backend, and ways to read its screen back.
#pragma once

#include <cstdint>
#include <string>

#include "platform/headless.hpp"
#include "platform/machine.hpp"

namespace testing_support {

struct HeadlessMachine {
    platform::HeadlessBackend backend;
    platform::Machine machine{backend};

    // Characters of one row as bytes (code page 437 codes, not UTF-8).
    std::string row_text(int row, int first = 0, int count = 80) const {
        std::string text;
        for (int column = first; column < first + count; ++column) {
            text += static_cast<char>(machine.cell(row, column).character);
        }
        return text;
    }
    std::uint8_t attribute(int row, int column) const {
        return machine.cell(row, column).attribute;
    }
    // The word at a byte offset of a segment, as the PC would read it.
    std::uint16_t word(std::uint16_t seg, std::size_t offset) const {
        const auto memory = machine.segment(seg);
        return static_cast<std::uint16_t>(memory[offset] | memory[offset + 1] << 8);
    }
    // The screen as UTF-8, each row with its trailing blanks cut and a line end.
    std::string trimmed_screen() const {
        std::string text;
        const std::string screen = machine.screen_text();
        for (std::size_t start = 0; start < screen.size();) {
            const std::size_t end = screen.find('\n', start);
            std::string line = screen.substr(start, end - start);
            line.erase(line.find_last_not_of(' ') + 1);
            text += line + "\n";
            start = end + 1;
        }
        return text;
    }
    void fill_screen(char character, std::uint8_t attribute) {
        for (int row = 0; row < 25; ++row) {
            machine.set_cursor_position(static_cast<std::uint8_t>(row), 0);
            machine.write_character(static_cast<std::uint8_t>(character), attribute, 80);
        }
        machine.set_cursor_position(0, 0);
    }
};

}  // namespace testing_support
