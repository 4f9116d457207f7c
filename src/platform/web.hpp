// The machine's world in a web page: the page's script draws the video memory, queues
// keys and holds the dropped reply file. Every wait is an await on the page (Asyncify),
// so the run loop stays one program and the page never blocks.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.hpp"

namespace platform {

class WebBackend final : public Backend {
public:
    // Reads the page's choices: monochrome, a reply file as standard input, switches.
    WebBackend();

    // Video mode 7 when the page asks for a monochrome screen, else 3.
    void configure(Machine& machine);

    // Draws, then yields to the page until a key is struck.
    std::uint16_t wait_keystroke(const Machine& machine) override;
    // The dropped file's bytes; draws and yields to the page now and then while it lasts.
    long read_input(const Machine& machine, std::span<char> buffer) override;
    bool input_is_terminal() const override { return !redirected_; }
    void write_error(std::string_view bytes) override;
    void bell(const Machine& machine) override;
    // Draws the last screen, tells the page the status, and never comes back: the
    // screen stays as the program left it.
    [[noreturn]] void exit(const Machine& machine, int status) override;
    [[noreturn]] void end_by_signal(const Machine& machine, int number) override;
    DateTime now() const override;
    const std::vector<std::string>& environment() const override { return environment_; }
    void print_screen(const Machine& machine, std::string_view text) override;

private:
    void draw(const Machine& machine) const;

    bool redirected_ = false;
    bool monochrome_ = false;
    std::vector<std::string> environment_;
    double last_yield_ms_ = 0;
};

// The page's key table as JSON: the keystroke word of each ASCII character a US key
// types (0 for none), and of each named key with its Shift, Ctrl and Alt forms.
std::string web_key_table();

// Each attribute as a monochrome adapter shows it, as JSON: 256 entries of flags
// (1 intense, 2 underline, 4 reverse, 8 invisible).
std::string web_monochrome_table();

// The 256 code-page-437 glyphs as one UTF-8 string.
std::string web_glyphs();

}  // namespace platform
