// Free-form number entry: every typed reply of the dialogues is read here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <variant>

#include "textio/conversion.hpp"
#include "textio/errors.hpp"

namespace textio {

// One field of the caller's record that a reading fills: a 32-bit integer or a 32-bit float.
struct Target {
    std::variant<std::int32_t*, float*> field;

    // Implicit, so that a reading names its fields: read_values({record.zone}).
    Target(std::int32_t& integer) : field(&integer) {}
    Target(float& real) : field(&real) {}
};

// Where a Reader's replies come from and where an unreadable one goes: standard input of
// the machine for the screens, a file for a front end beyond them.
class ReplySource {
public:
    // A keyboard: each read delivers one line, and the rest of a line is simply dropped.
    virtual bool is_device() const = 0;
    // Up to buffer.size() bytes; the count, 0 at the end of the input, -1 on a failure.
    virtual long read(std::span<char> buffer) = 0;
    // An unreadable reply or input: ends the run, or unwinds out of the reading.
    [[noreturn]] virtual void fail(Error error) = 0;

protected:
    ~ReplySource() = default;
};

// One Reader lives for the run: it owns the line buffer, which is empty between readings.
class Reader {
public:
    static constexpr std::size_t line_capacity = 132;  // bytes of one read of standard input

    explicit Reader(ReplySource& source) : source_(source) {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Fills the targets in order from the typed line(s), free-form: blanks, tabs, commas
    // and line ends separate values, an empty value leaves its field as it was, "r*"
    // repeats, "/" ends the reply; the rest of the last line is then discarded. Tests no
    // range. An unreadable reply goes to the source's fail: this does not return then.
    void read_values(std::initializer_list<Target> target_list) {
        read_values(std::span<const Target>(target_list.begin(), target_list.size()));
    }
    void read_values(std::span<const Target> target_list);

    // The input line, from 1, of the last character taken; 0 before the first.
    std::size_t line_number() const { return lines_ended_ + (line_end_ ? 0 : 1); }
    // Whether the reading under way has met nothing but blanks, tabs and line ends.
    bool nothing_read() const { return nothing_read_; }

private:
    struct Reading;

    char take();
    void read_line();
    void end_line();
    void collect_value(Reading& reading);
    void serve(const Target& target, const Reading& reading);
    [[noreturn]] void fail(Error error);

    ReplySource& source_;
    std::array<char, line_capacity> line_buffer_{};
    std::size_t read_position_ = 0;
    std::size_t line_length_ = 0;  // one past the last character delivered
    // The line-end flag: the current line has been ended and nothing of the next one
    // taken yet, so there is nothing left of it to discard.
    bool line_end_ = true;
    std::size_t lines_ended_ = 0;
    bool nothing_read_ = true;
};

}  // namespace textio
