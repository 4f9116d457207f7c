// Free-form number entry: every typed reply of the dialogues is read here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <variant>

#include "platform/machine.hpp"
#include "textio/errors.hpp"

namespace textio {

// One field of the caller's record that a reading fills: a 32-bit integer or a 32-bit float.
struct Target {
    std::variant<std::int32_t*, float*> field;

    // Implicit, so that a reading names its fields: read_values({record.zone}).
    Target(std::int32_t& integer) : field(&integer) {}
    Target(float& real) : field(&real) {}
};

// Reads replies from standard input (DOS handle 0) through the machine. One Reader lives
// for the run: it owns the line buffer, which is empty between readings.
class Reader {
public:
    static constexpr std::size_t line_capacity = 132;  // bytes of one read of standard input
    static constexpr std::size_t value_capacity = 256; // characters kept of one value

    explicit Reader(platform::Machine& machine) : machine_(machine) {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Fills the targets in order from the typed line(s), free-form: blanks, tabs, commas
    // and line ends separate values, an empty value leaves its field as it was, "r*"
    // repeats, "/" ends the reply; the rest of the last line is then discarded. Tests no
    // range. On an unreadable reply writes the run-time error report to standard error
    // and ends the run with status 1: it does not return then.
    void read_values(std::initializer_list<Target> target_list) {
        read_values(std::span<const Target>(target_list.begin(), target_list.size()));
    }
    void read_values(std::span<const Target> target_list);

private:
    struct Reading;

    char take();
    void read_line();
    void end_line();
    void collect_value(Reading& reading);
    void serve(const Target& target, const Reading& reading);
    [[noreturn]] void fail(Error error);

    platform::Machine& machine_;
    std::array<char, line_capacity> line_buffer_{};
    std::size_t read_position_ = 0;
    std::size_t line_length_ = 0;  // one past the last character delivered
    // The line-end flag: the current line has been ended and nothing of the next one
    // taken yet, so there is nothing left of it to discard.
    bool line_end_ = true;
};

}  // namespace textio
