// The stand-in for the PC's video BIOS, keyboard BIOS and DOS. The only stateful layer:
// everything above asks it for cursor, mode and size every time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.hpp"

namespace platform {

inline constexpr std::uint16_t monochrome_segment = 0xB000;  // video mode 7
inline constexpr std::uint16_t colour_segment = 0xB800;      // every other mode
inline constexpr std::size_t segment_bytes = 0x8000;         // 32 KiB each; stores beyond are lost

inline constexpr std::uint8_t blank_attribute = 0x07;  // what a mode set or a teletype scroll leaves

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = blank_attribute;
    friend bool operator==(Cell, Cell) = default;
};

struct CursorState {
    std::uint8_t row = 0;
    std::uint8_t column = 0;
    std::uint16_t shape = 0x0607;  // top scan line << 8 | bottom scan line
};

struct VideoState {
    std::uint8_t mode = 3;
    std::uint8_t columns = 80;
};

struct EgaInformation {
    std::uint8_t bh = 0;     // 0 colour, 1 monochrome
    std::uint8_t bl = 0x10;  // comes back unchanged (10h) when there is no EGA
};

class Machine {
public:
    explicit Machine(Backend& backend);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // ---- video BIOS, page 0 ----
    void set_video_mode(std::uint8_t mode);                          // int 10h, 00h: clears, homes
    void set_cursor_shape(std::uint16_t shape);                      // int 10h, 01h
    void set_cursor_position(std::uint8_t row, std::uint8_t column); // int 10h, 02h
    CursorState read_cursor() const;                                 // int 10h, 03h
    // Window corners included. lines 0, or more than the height, blanks the window. The
    // window is clamped to the screen; one whose bottom lies above its top changes nothing.
    void scroll_up(std::uint8_t lines, std::uint8_t fill, std::uint8_t top, std::uint8_t left,
                   std::uint8_t bottom, std::uint8_t right);        // int 10h, 06h
    void scroll_down(std::uint8_t lines, std::uint8_t fill, std::uint8_t top, std::uint8_t left,
                     std::uint8_t bottom, std::uint8_t right);      // int 10h, 07h
    // count cells from the cursor on, on into the rows below; the cursor stays.
    void write_character(std::uint8_t character, std::uint8_t attribute,
                         std::uint16_t count);                      // int 10h, 09h
    void set_palette_register(std::uint8_t reg, std::uint8_t value); // int 10h, 10h/00h
    // DL = bottom row index; the preset comes back when the font function is absent.
    std::uint8_t font_bottom_row(std::uint8_t preset) const;         // int 10h, 11h/30h
    EgaInformation ega_information() const;                          // int 10h, 12h/10h
    VideoState read_video_state() const;                             // int 10h, 0Fh

    // ---- text video memory: word = attribute * 256 + character, little-endian ----
    std::span<std::uint8_t> segment(std::uint16_t seg);  // B000h or B800h, else empty
    std::span<const std::uint8_t> segment(std::uint16_t seg) const;
    std::uint16_t display_segment() const;  // the segment the current mode shows
    Cell cell(int row, int column) const;   // of the display segment; blank beyond memory
    int rows() const;                       // rows the display shows (25 unless configured)

    // ---- keyboard BIOS ----
    // Ctrl-C ends the run here as SIGINT does, as Ctrl-Break does on the PC.
    std::uint16_t wait_keystroke();  // int 16h, 00h

    // ---- DOS ----
    // Teletype: BEL rings, CR, LF, BS; any other byte is written at the cursor keeping the
    // cell's attribute, wrapping at the last column. It never scrolls: a line feed or a
    // wrap on the bottom row goes back to column 0 of that row.
    void console_output(std::uint8_t byte);  // int 21h, 06h
    // Up to buffer.size() bytes; from the terminal one line through the line editor.
    // Returns the count, 0 at the end of the input, -1 on a failure.
    long read_standard_input(std::span<char> buffer);  // int 21h, 3Fh, handle 0
    void write_standard_error(std::string_view bytes); // int 21h, 40h, handle 2
    bool standard_input_is_device() const;             // int 21h, 4400h, DX bit 7
    [[noreturn]] void exit(int status);                // int 21h, 4Ch
    DateTime date_time() const;                        // int 21h, 2Ah and 2Ch
    void print_screen();                               // int 05h
    const std::vector<std::string>& environment() const;

    // ---- the emulated hardware's configuration ----
    void set_rows(int rows);  // rows of the text mode, reported by the font function
    void set_font_information_available(bool available);
    void set_ega_present(bool present);
    std::uint8_t palette_register(std::uint8_t reg) const;

    // The screen as UTF-8 text through the code-page-437 glyphs, rows joined by '\n'.
    std::string screen_text() const;

private:
    void scroll(bool up, std::uint8_t lines, std::uint8_t fill, std::uint8_t top,
                std::uint8_t left, std::uint8_t bottom, std::uint8_t right);
    void store_cell(std::size_t index, Cell value);
    Cell load_cell(std::size_t index) const;
    void teletype_line_feed();
    long read_console_line(std::span<char> buffer);

    Backend& backend_;
    std::array<std::uint8_t, segment_bytes> monochrome_memory_{};
    std::array<std::uint8_t, segment_bytes> colour_memory_{};
    VideoState video_{};
    CursorState cursor_{};
    int rows_ = 25;
    bool font_information_ = true;
    bool ega_present_ = true;
    std::array<std::uint8_t, 17> palette_{};  // 16 registers and the overscan
    std::string pending_line_;                // console line not yet delivered
};

}  // namespace platform
