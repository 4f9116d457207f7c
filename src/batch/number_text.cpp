#include "batch/number_text.hpp"

#include <charconv>

namespace batch {

void append_float(std::string& out, float value) {
    char buffer[32];
    // Without a format, to_chars gives the shortest text that round-trips.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

void append_integer(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

}  // namespace batch
