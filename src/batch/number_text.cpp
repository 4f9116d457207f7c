#include "batch/number_text.hpp"

#include <charconv>
#include <cmath>

namespace batch {

char* put_float(char* at, char* end, float value) {
    // Both forms are the shortest text of their kind that round-trips; metres and degrees
    // read better without an exponent (500000, not 5e+05).
    const float magnitude = std::fabs(value);
    const bool fixed = magnitude >= 1e-5f && magnitude < 1e10f;
    return fixed ? std::to_chars(at, end, value, std::chars_format::fixed).ptr
                 : std::to_chars(at, end, value).ptr;
}

char* put_integer(char* at, char* end, std::int64_t value) {
    return std::to_chars(at, end, value).ptr;
}

void append_float(std::string& out, float value) {
    char buffer[float_text_room];
    out.append(buffer, put_float(buffer, buffer + sizeof buffer, value));
}

void append_integer(std::string& out, std::int64_t value) {
    char buffer[integer_text_room];
    out.append(buffer, put_integer(buffer, buffer + sizeof buffer, value));
}

}  // namespace batch
