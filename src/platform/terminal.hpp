// The machine's world on a Unix terminal: ncursesw on /dev/tty, replies on descriptor 0.
// Curses stays inside the backend's units (terminal_*.cpp); this header is all the rest
// of the program sees.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.hpp"

namespace platform {

class TerminalBackend final : public Backend {
public:
    // Takes the controlling terminal into full-screen raw mode. Without a usable terminal
    // it returns null and puts a one-line reason (no line end) into `reason`.
    static std::unique_ptr<TerminalBackend> open(std::string& reason);
    ~TerminalBackend() override;

    // Video mode 3 when the terminal shows 8 colours or more and NO_COLOR is unset or
    // empty, else mode 7 (shown as a monochrome adapter shows attributes).
    void configure(Machine& machine);

    // Renders, then waits for a key; F-keys, editing and cursor keys, US-layout
    // characters. A key the PC has no scan code for comes back as keys::unknown. While the
    // terminal is too small, keys but Ctrl-C are dropped, each with the bell.
    std::uint16_t wait_keystroke(const Machine& machine) override;
    // Reads descriptor 0, rendering at most a few dozen times a second while data is
    // there and always before it would block; Ctrl-C on the terminal still ends the run.
    long read_input(const Machine& machine, std::span<char> buffer) override;
    bool input_is_terminal() const override;
    // Straight to descriptor 2, unless that is this terminal: then held until the exit
    // has put the terminal back, so the text is not lost under the screen.
    void write_error(std::string_view bytes) override;
    void bell(const Machine& machine) override;
    // Renders, restores the terminal, replays the last screen with its colours so it
    // stays visible above the shell prompt, and exits the process.
    [[noreturn]] void exit(const Machine& machine, int status) override;
    // As exit, then the signal is raised again with its default action.
    [[noreturn]] void end_by_signal(const Machine& machine, int number) override;
    DateTime now() const override;  // local time
    const std::vector<std::string>& environment() const override;
    // The text goes to standard output when that is not this terminal; on the terminal
    // it would only scribble over the screen, so nothing visible happens then.
    void print_screen(const Machine& machine, std::string_view text) override;

    struct State;

private:
    explicit TerminalBackend(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace platform
