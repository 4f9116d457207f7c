#include "textio/shown_text.hpp"

namespace textio {

void append_shown(std::string& out, std::string_view text, bool quoted) {
    constexpr char hex[] = "0123456789abcdef";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || (quoted && c == '"')) {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            // Bytes from 80h on too: C1 controls in a Latin-1 terminal, or part of one in UTF-8.
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
}

std::string shown(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_shown(out, text);
    return out;
}

}  // namespace textio
