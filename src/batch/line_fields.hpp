// One line of a point file: its values read as the interactive replies are, checked as
// the dialogues check them, and the fields after them carried through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "points/entry.hpp"
#include "points/point.hpp"
#include "textio/errors.hpp"

namespace batch {

// The typed form of the input: F1, F2 or F3.
enum class Form { utm, degrees, minutes };

enum class LineKind {
    kept,      // blank, or a comment: its first non-blank character is '#'
    point,     // every value read and accepted
    rejected,  // a value missing, unreadable or out of range
};

struct ParsedLine {
    LineKind kind = LineKind::kept;
    points::Point point;       // the values as stored; the rest of the point is zero
    std::string_view carried;  // the fields after the values, unchanged; may be empty
    std::string reason;        // why a rejected line was rejected
};

// Values are separated by blanks, tabs or one comma with blanks around it; a carriage
// return before the line end (already cut) is dropped. No 999 ends anything here.
ParsedLine parse_line(Form form, std::string_view line);

// The text of a failed check for the value just read at the prompt, e.g.
// "zone 62 not in 0 to 61", with the value as stored.
std::string check_reason(points::Prompt prompt, const points::Point& point);

// An unreadable value: 'F6103 <message>: "4x.5"', the text shown safely and cut short.
std::string unreadable_reason(textio::Error error, std::string_view text);

}  // namespace batch
