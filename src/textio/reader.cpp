#include "textio/reader.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "textio/conversion.hpp"

namespace textio {

namespace {

constexpr char ctrl_z = 26;  // the keyboard's end-of-input character

enum class ValueMode { plain, quoted, parenthesised };

}  // namespace

// The state of one reading, from its start to its end.
struct Reader::Reading {
    char last_separator = ',';
    std::int32_t repeat_count = 0;  // more targets the latest value text is to serve
    std::array<char, value_capacity> value_text{};
    std::size_t value_length = 0;  // characters collected; only value_capacity are kept
    ValueMode mode = ValueMode::plain;

    bool empty() const { return value_length == 0; }
    std::string_view text() const {
        return {value_text.data(), std::min(value_length, value_text.size())};
    }
    void add(char c) {
        if (value_length < value_text.size()) value_text[value_length] = c;
        ++value_length;
    }
};

void Reader::read_values(std::span<const Target> target_list) {
    Reading reading;
    nothing_read_ = true;
    for (const Target& target : target_list) {
        if (reading.repeat_count > 0) {
            --reading.repeat_count;
        } else if (reading.last_separator == '/') {
            break;  // this target and all after it stay as they are
        } else {
            collect_value(reading);
        }
        serve(target, reading);
    }
    // Values typed beyond those needed go with the rest of the line.
    end_line();
}

char Reader::take() {
    if (read_position_ == line_length_) read_line();
    const char c = line_buffer_[read_position_++];
    line_end_ = c == '\n';
    if (line_end_) ++lines_ended_;
    return c;
}

void Reader::read_line() {
    const bool terminal = source_.is_device();
    const long count = source_.read(line_buffer_);
    if (count < 0) fail(Error::input_failure);
    std::size_t length = std::min(static_cast<std::size_t>(count), line_buffer_.size());
    if (terminal && length == line_buffer_.size() && line_buffer_.back() != '\n') {
        fail(Error::line_too_long);
    }
    // Ctrl-Z as the last key before Enter: the keyboard's end of input.
    if (length >= 3 && line_buffer_[length - 3] == ctrl_z) fail(Error::end_of_input);
    while (length > 0 && line_buffer_[length - 1] == ctrl_z) --length;
    if (length == 0) {
        if (line_end_) fail(Error::end_of_input);
        // The input ended inside a line (a file whose last line has no line end): that
        // line ends here, so its last value still counts; the next read finds the end.
        line_buffer_[0] = '\n';
        length = 1;
    }
    read_position_ = 0;
    line_length_ = length;
}

void Reader::end_line() {
    if (source_.is_device()) {
        // The keyboard delivers one line per read: the rest of it is simply dropped.
        if (!line_end_) ++lines_ended_;
        read_position_ = 0;
        line_length_ = 0;
        line_end_ = true;
        return;
    }
    while (!line_end_) take();
}

void Reader::collect_value(Reading& reading) {
    reading.value_length = 0;
    reading.mode = ValueMode::plain;
    for (;;) {
        char c = take();
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') nothing_read_ = false;
        if (c == '\r' || c == '\n') {
            end_line();
            if (reading.mode == ValueMode::quoted) continue;  // the line end is not part of it
            c = ' ';
        }
        if (reading.mode == ValueMode::quoted) {
            if (c == '\'') {
                const char next = take();
                if (next != '\'') {  // a doubled apostrophe stands for one
                    reading.last_separator = next;
                    return;
                }
            }
            reading.add(c);
            continue;
        }
        switch (c) {
            case ' ':
            case '\t':
                if ((reading.empty() && reading.repeat_count == 0) ||
                    reading.mode == ValueMode::parenthesised) {
                    continue;
                }
                reading.last_separator = ' ';
                return;
            case '(':
                if (reading.empty()) {
                    reading.mode = ValueMode::parenthesised;
                    continue;
                }
                break;
            case ')':
                if (reading.mode == ValueMode::parenthesised) {
                    reading.last_separator = ' ';
                    return;
                }
                break;
            case '\'':
                if (reading.empty()) {
                    reading.mode = ValueMode::quoted;
                    continue;
                }
                break;
            case '*': {
                const Converted<std::int32_t> r =
                    integer_from_value(reading.text(), reading.value_length);
                if (r.error != Error::none) fail(r.error);
                if (reading.repeat_count > 0) fail(Error::repeat_twice);
                if (r.value < 1) fail(Error::repeat_below_one);
                reading.repeat_count = r.value - 1;
                reading.value_length = 0;
                continue;
            }
            case ',':
                if (reading.empty() && reading.last_separator == ' ' && reading.repeat_count == 0) {
                    reading.last_separator = ',';  // joins the blanks before it
                    continue;
                }
                if (reading.mode == ValueMode::parenthesised) break;
                reading.last_separator = ',';
                return;
            case '/':
                reading.last_separator = '/';
                return;
            default:
                break;
        }
        reading.add(c);
    }
}

void Reader::serve(const Target& target, const Reading& reading) {
    if (reading.empty()) return;  // the field keeps its value
    if (reading.mode != ValueMode::plain) fail(Error::quoted_value);
    if (auto* integer = std::get_if<std::int32_t*>(&target.field)) {
        const Converted<std::int32_t> n = integer_from_value(reading.text(), reading.value_length);
        if (n.error != Error::none) fail(n.error);
        **integer = n.value;
    } else {
        const Converted<float> x = real_from_value(reading.text(), reading.value_length);
        if (x.error != Error::none) fail(x.error);
        *std::get<float*>(target.field) = x.value;
    }
}

void Reader::fail(Error error) {
    source_.fail(error);
    std::abort();  // a source's fail does not come back
}

}  // namespace textio
