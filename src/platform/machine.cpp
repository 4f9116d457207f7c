/*
 * Carries out screen, keyboard and console calls on text cells in memory, and asks the Backend for
 * keys, input, time and the end of the run. The drawing calls and the console share one cursor and
 * one mode, so console output moves the place where write_character starts. They reach the cells
 * through load_cell and store_cell, which choose the segment by the current mode and check the
 * bounds. The line editor is built on wait_keystroke and console_output, and keeps what a read did
 * not take for the next one.
 */
#include "platform/machine.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.hpp"
#include "platform/keys.hpp"

namespace platform {
namespace {

// Typed characters the console line holds; with CR LF a line fills the reader's 132 bytes.
constexpr std::size_t console_line_capacity = 130;

// Expects the mode without bit 7: 80h would be taken for 80 columns, where mode 0 has 40. Mode 7
// falls under the default.
std::uint8_t columns_of_mode(std::uint8_t mode) {
    switch (mode) {
        case 0:
        case 1:
        case 4:
        case 5:
        case 0x0D: return 40;
        default: return 80;
    }
}

}  // namespace

// The memory starts as zero bytes, so a mode set is needed to fill the screen with blanks in
// attribute 07h. The backend is held by reference and must outlive the machine.
Machine::Machine(Backend& backend) : backend_(backend) { set_video_mode(3); }

// ---- video BIOS ----

void Machine::set_video_mode(std::uint8_t mode) {
    const bool keep_memory = (mode & 0x80) != 0;  // as EGA and later: bit 7 skips the clear
    mode &= 0x7F;
    video_ = {mode, columns_of_mode(mode)};
    cursor_ = {0, 0, static_cast<std::uint16_t>(mode == 7 ? 0x0B0C : 0x0607)};
    if (keep_memory) return;
    const std::size_t cells = static_cast<std::size_t>(rows_) * video_.columns;
    // video_ must be set by now, since store_cell picks the segment by the new mode. Only the
    // shown cells are blanked, 25 * 80 = 2000 at the defaults; the other segment keeps its bytes.
    for (std::size_t i = 0; i < cells; ++i) store_cell(i, Cell{});
}

void Machine::set_cursor_shape(std::uint16_t shape) { cursor_.shape = shape; }

// The position is not clamped; a column past the edge is wrapped when console_output next writes a
// character.
void Machine::set_cursor_position(std::uint8_t row, std::uint8_t column) {
    cursor_.row = row;
    cursor_.column = column;
}

CursorState Machine::read_cursor() const { return cursor_; }

void Machine::scroll_up(std::uint8_t lines, std::uint8_t fill, std::uint8_t top, std::uint8_t left,
                        std::uint8_t bottom, std::uint8_t right) {
    scroll(true, lines, fill, top, left, bottom, right);
}

void Machine::scroll_down(std::uint8_t lines, std::uint8_t fill, std::uint8_t top,
                          std::uint8_t left, std::uint8_t bottom, std::uint8_t right) {
    scroll(false, lines, fill, top, left, bottom, right);
}

void Machine::scroll(bool up, std::uint8_t lines, std::uint8_t fill, std::uint8_t top,
                     std::uint8_t left, std::uint8_t bottom, std::uint8_t right) {
    // The BIOS keeps the window on the screen; an empty window is left alone.
    const int columns = video_.columns;
    const int last_row = std::min<int>(bottom, rows_ - 1);
    const int last_column = std::min<int>(right, columns - 1);
    if (top > last_row || left > last_column) return;
    const int height = last_row - top + 1;
    // A shift of the full height puts the source of each row outside the window, so the loop below
    // blanks it all without a case of its own.
    const int shift = (lines == 0 || lines >= height) ? height : lines;
    const Cell blank{' ', fill};
    auto index = [columns](int row, int column) {
        return static_cast<std::size_t>(row) * columns + column;
    };
    // This order reads each source row before it is overwritten; the reverse would copy rows that
    // were already replaced.
    for (int i = 0; i < height; ++i) {
        // Up: rows move toward the top, so copy top-down; down: bottom-up.
        const int row = up ? top + i : last_row - i;
        const int source = up ? row + shift : row - shift;
        // Text around the window is never pulled in. When rows 2..6 go up by 2, row 2 takes row 4,
        // but row 5 would need row 7 and gets the fill.
        const bool from_window = up ? source <= last_row : source >= top;
        for (int column = left; column <= last_column; ++column) {
            store_cell(index(row, column), from_window ? load_cell(index(source, column)) : blank);
        }
    }
}

void Machine::write_character(std::uint8_t character, std::uint8_t attribute,
                              std::uint16_t count) {
    // Cells are numbered straight through the rows: from row 2, column 78 of 80, a count of 4
    // fills cells 238..241, the last two of row 2 and the first two of row 3.
    const std::size_t start = static_cast<std::size_t>(cursor_.row) * video_.columns + cursor_.column;
    for (std::size_t i = 0; i < count; ++i) store_cell(start + i, Cell{character, attribute});
}

void Machine::set_palette_register(std::uint8_t reg, std::uint8_t value) {
    // Registers 0..16 exist; a write to a higher one is dropped, and reading it gives 0.
    if (reg < palette_.size()) palette_[reg] = value;
}

std::uint8_t Machine::palette_register(std::uint8_t reg) const {
    return reg < palette_.size() ? palette_[reg] : 0;
}

std::uint8_t Machine::font_bottom_row(std::uint8_t preset) const {
    return font_information_ ? static_cast<std::uint8_t>(rows_ - 1) : preset;
}

EgaInformation Machine::ega_information() const {
    if (!ega_present_) return {};
    return {static_cast<std::uint8_t>(video_.mode == 7 ? 1 : 0), 0x03};  // 256 KiB fitted
}

VideoState Machine::read_video_state() const { return video_; }

// ---- video memory ----

std::span<std::uint8_t> Machine::segment(std::uint16_t seg) {
    // The span is a view, not a copy: writing through it changes what cell and screen_text return.
    if (seg == monochrome_segment) return monochrome_memory_;
    if (seg == colour_segment) return colour_memory_;
    return {};
}

std::span<const std::uint8_t> Machine::segment(std::uint16_t seg) const {
    if (seg == monochrome_segment) return monochrome_memory_;
    if (seg == colour_segment) return colour_memory_;
    return {};
}

std::uint16_t Machine::display_segment() const {
    return video_.mode == 7 ? monochrome_segment : colour_segment;
}

void Machine::store_cell(std::size_t index, Cell value) {
    const auto memory = segment(display_segment());
    // Tests the attribute byte, the higher of the two, so a cell is stored whole or not at all.
    // The last index that fits is 16383, at bytes 32766 and 32767.
    if (2 * index + 1 >= memory.size()) return;  // past the end of the adapter's memory
    memory[2 * index] = value.character;
    memory[2 * index + 1] = value.attribute;
}

Cell Machine::load_cell(std::size_t index) const {
    const auto memory = segment(display_segment());
    if (2 * index + 1 >= memory.size()) return Cell{};
    return Cell{memory[2 * index], memory[2 * index + 1]};
}

Cell Machine::cell(int row, int column) const {
    // Tested before the cast, which would turn -1 into a huge index. The column has no upper
    // check: in 80 columns, cell(0, 80) reads the first cell of row 1.
    if (row < 0 || column < 0) return Cell{};
    return load_cell(static_cast<std::size_t>(row) * video_.columns + column);
}

int Machine::rows() const { return rows_; }

// ---- keyboard ----

std::uint16_t Machine::wait_keystroke() {
    const std::uint16_t key = backend_.wait_keystroke(*this);
    // Caught here for direct key waits and the line editor alike, so neither gets to see Ctrl-C.
    // The whole word is compared, scan code included.
    if (key == keys::ctrl_c) {
        backend_.end_by_signal(*this, SIGINT);
        std::abort();  // does not come back
    }
    return key;
}

// ---- DOS ----

void Machine::teletype_line_feed() {
    // The bottom row is as far as the console goes: a PC console scrolled the screen up
    // here, pushing the box and the table of the screen it was typed into out of place.
    if (cursor_.row < rows_ - 1) {
        ++cursor_.row;
    } else {
        // Only the bottom row resets the column; higher up a line feed keeps it, and a new line
        // needs CR as well.
        cursor_.column = 0;
    }
}

void Machine::console_output(std::uint8_t byte) {
    switch (byte) {
        case 0x07: backend_.bell(*this); return;
        case 0x0D: cursor_.column = 0; return;
        case 0x0A: teletype_line_feed(); return;
        case 0x08:
            // Moves without erasing, and stops at column 0 instead of climbing to the row above.
            if (cursor_.column > 0) --cursor_.column;
            return;
        default: break;
    }
    if (cursor_.column >= video_.columns) {  // left beyond the edge by a long text
        cursor_.column = 0;
        teletype_line_feed();
    }
    const std::size_t index = static_cast<std::size_t>(cursor_.row) * video_.columns + cursor_.column;
    store_cell(index, Cell{byte, load_cell(index).attribute});
    // The wrap comes with the character that fills the row, not with the next one: written at row
    // 3, column 79 of 80, it leaves the cursor at row 4, column 0.
    if (++cursor_.column >= video_.columns) {
        cursor_.column = 0;
        teletype_line_feed();
    }
}

long Machine::read_standard_input(std::span<char> buffer) {
    if (backend_.input_is_terminal()) return read_console_line(buffer);
    return backend_.read_input(*this, buffer);
}

long Machine::read_console_line(std::span<char> buffer) {
    // Keys are read only when nothing is left over. "hello world" with CR LF is 13 bytes, so a
    // 10-byte buffer gets 10 now and the last 3 on the next call, without a key.
    if (pending_line_.empty()) {
        // Where each character's echo began, so that an erase finds it after a wrap.
        struct Echo {
            std::uint8_t row, column;
            int width;
        };
        std::string line;
        std::vector<Echo> echoes;
        auto echo = [this](std::string_view text) {
            for (char c : text) console_output(static_cast<std::uint8_t>(c));
        };
        // Needs a line that is not empty. line and echoes grow and shrink together, one entry a
        // character, so the callers' test of line covers both.
        auto erase_last = [&] {
            const Echo e = echoes.back();
            echoes.pop_back();
            line.pop_back();
            // Stored, not sent: a blank sent to the last column would wrap.
            const std::size_t start = static_cast<std::size_t>(e.row) * video_.columns + e.column;
            for (std::size_t i = 0; i < static_cast<std::size_t>(e.width); ++i) {
                store_cell(start + i, Cell{' ', load_cell(start + i).attribute});
            }
            set_cursor_position(e.row, e.column);
        };
        for (;;) {
            const std::uint16_t key = wait_keystroke();
            const std::uint8_t c = keys::character(key);
            // Must come before the test for character 00h below: unknown has that character too
            // and would be skipped without the bell.
            if (key == keys::unknown) {  // a character no PC key types: refused, not lost silently
                console_output(0x07);
                continue;
            }
            // Handled ahead of the capacity test, so a full line can still be ended: 130
            // characters and CR LF make 132 bytes.
            if (c == 0x0D) {
                line += "\r\n";
                echo("\r\n");
                break;
            }
            if (c == 0x08) {
                if (!line.empty()) erase_last();
                continue;
            }
            // Esc and Ctrl-U take back the whole line, from its last character to its first.
            if (c == 0x1B || c == 0x15) {
                while (!line.empty()) erase_last();
                continue;
            }
            if (c == 0x04) {
                // pending_line_ stays empty, so a later read starts a new line. Ctrl-Z has no such
                // role: it is echoed as ^Z and stored as 1Ah.
                if (line.empty()) return 0;  // end of the input
                continue;
            }
            if (c == 0x00 || c == 0xE0) continue;  // function and cursor keys: no character
            if (line.size() >= console_line_capacity) {
                console_output(0x07);
                continue;
            }
            // Taken before the echo, which moves the cursor.
            Echo e{cursor_.row, cursor_.column, 1};
            if (c == 0x09) {  // to the next tab stop, as the console shows a tab
                // At column 10 the width is 8 - 2 = 6, up to column 16; on a tab stop it is the
                // full 8. The line still gets a single 09h.
                e.width = 8 - cursor_.column % 8;
                echo(std::string(static_cast<std::size_t>(e.width), ' '));
            } else if (c < 0x20) {  // other control keys show as ^X
                e.width = 2;
                const char shown[2] = {'^', static_cast<char>(c + '@')};
                echo(std::string_view(shown, 2));
            } else {
                console_output(c);
            }
            line += static_cast<char>(c);
            echoes.push_back(e);
        }
        pending_line_ = std::move(line);
    }
    // The pending line holds at least CR LF here, so only an empty buffer makes this count 0;
    // otherwise 0 means Ctrl-D.
    const std::size_t count = std::min(buffer.size(), pending_line_.size());
    std::memcpy(buffer.data(), pending_line_.data(), count);
    pending_line_.erase(0, count);
    return static_cast<long>(count);
}

void Machine::write_standard_error(std::string_view bytes) { backend_.write_error(bytes); }

bool Machine::standard_input_is_device() const { return backend_.input_is_terminal(); }

void Machine::exit(int status) {
    backend_.exit(*this, status);
    std::abort();  // a backend's exit does not come back
}

DateTime Machine::date_time() const { return backend_.now(); }

void Machine::print_screen() { backend_.print_screen(*this, screen_text()); }

const std::vector<std::string>& Machine::environment() const { return backend_.environment(); }

// ---- configuration ----

void Machine::set_rows(int rows) { rows_ = std::clamp(rows, 1, 60); }

void Machine::set_font_information_available(bool available) { font_information_ = available; }

void Machine::set_ega_present(bool present) { ega_present_ = present; }

// Each row comes at full width with its trailing blanks, and the last one ends in '\n' too.
// Attributes are left out.
std::string Machine::screen_text() const {
    std::string text;
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < video_.columns; ++column) {
            cp437::append_utf8(text, cp437::to_unicode(cell(row, column).character));
        }
        text += '\n';
    }
    return text;
}

}  // namespace platform
