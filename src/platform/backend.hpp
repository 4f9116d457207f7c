// How the machine meets the world: a terminal, or a test script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Machine;

struct DateTime {
    int year = 0;   // four digits, e.g. 1988
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0;
    int second = 0;
    int hundredths = 0;
};

// The machine calls these where the PC would touch hardware or DOS. Every call that can
// wait receives the machine, so the backend can show the screen first.
class Backend {
public:
    virtual ~Backend() = default;

    // Blocks until a key is struck; returns the PC keystroke word (scan code << 8 | character).
    virtual std::uint16_t wait_keystroke(const Machine& machine) = 0;

    // Standard input when it is not the terminal: up to buffer.size() bytes.
    // Returns the count, 0 at the end of the input, -1 on a failure.
    virtual long read_input(const Machine& machine, std::span<char> buffer) = 0;

    // Whether standard input is the terminal (then the machine's line editor serves it).
    virtual bool input_is_terminal() const = 0;

    virtual void write_error(std::string_view bytes) = 0;
    virtual void bell(const Machine& machine) = 0;

    // Ends the run with this status once the world is put back in order. Never returns:
    // the terminal exits the process; the headless backend throws platform::Exited.
    [[noreturn]] virtual void exit(const Machine& machine, int status) = 0;

    // Ends the run as the signal does (Ctrl-C is SIGINT): the world put back in order, then
    // the caller sees a death by that signal. The headless backend records 128 + number.
    [[noreturn]] virtual void end_by_signal(const Machine& machine, int number) = 0;

    virtual DateTime now() const = 0;

    // The process environment as "NAME=value" entries, in order.
    virtual const std::vector<std::string>& environment() const = 0;

    // The 25 lines of screen text as UTF-8, one '\n' after each.
    virtual void print_screen(const Machine& machine, std::string_view text) = 0;
};

}  // namespace platform
