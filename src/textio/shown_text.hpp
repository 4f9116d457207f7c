// Names and values that a message quotes, as both programs show them: no byte of a file
// name, an input line or the environment reaches a terminal as a control sequence.
#pragma once

#include <string>
#include <string_view>

namespace textio {

// Every byte outside printable ASCII as \xHH (lower-case hex), a backslash as \\, and with
// quoted a double quote as \" (the quotes themselves are the caller's).
void append_shown(std::string& out, std::string_view text, bool quoted = false);
std::string shown(std::string_view text);

}  // namespace textio
