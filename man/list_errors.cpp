// Prints the run-time errors of number entry as a Markdown definition list for the
// manual pages, so the pages list exactly what the program reports.
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "textio/errors.hpp"

namespace {

// Markdown takes any ASCII punctuation literally behind a backslash.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (std::ispunct(static_cast<unsigned char>(c))) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

int main() {
    // Every number the report can show has a message; the rest of the range has none.
    for (unsigned number = 6000; number < 7000; ++number) {
        const std::string_view message = textio::error_message(static_cast<textio::Error>(number));
        if (message.empty()) continue;
        std::printf("**F%u**\n:   %s\n\n", number, escaped(message).c_str());
    }
}
