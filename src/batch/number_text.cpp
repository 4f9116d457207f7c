#include "batch/number_text.hpp"

#include <charconv>
#include <cmath>

namespace batch {

void append_float(std::string& out, float value) {
    char buffer[64];
    // Both forms are the shortest text of their kind that round-trips; metres and degrees
    // read better without an exponent (500000, not 5e+05).
    const float magnitude = std::fabs(value);
    const bool fixed = magnitude >= 1e-5f && magnitude < 1e10f;
    const auto end = fixed ? std::to_chars(buffer, buffer + sizeof buffer, value,
                                           std::chars_format::fixed).ptr
                           : std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

void append_integer(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

}  // namespace batch
