// One line of a point file: its values read as the interactive replies are, checked as
// the dialogues check them, and the fields after them carried through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "points/entry.hpp"
#include "points/fields.hpp"
#include "points/point.hpp"
#include "textio/errors.hpp"

namespace batch {

// The typed form of the input: F1, F2 or F3.
using Form = points::Form;
using points::Convention;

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
// return before the line end (already cut) is dropped. No 999 ends anything here. In
// the geographic forms a hemisphere letter may end an angle's last value ("33.9S",
// "75 30.0W"): it gives the angle its sign, whatever the convention.
ParsedLine parse_line(Form form, std::string_view line, Convention convention = {});

// The columns of a CSV file with a header line that hold the form's values, in the
// order in which a line holds them; or why they could not all be found.
struct ColumnMap {
    std::array<std::size_t, points::most_values> index{};
    std::size_t count = 0;
    std::string error;  // e.g. 'no column "lat" in the header line'
};
ColumnMap map_columns(std::string_view header_line, std::span<const std::string> names);

// The columns of the form's values in CSV written by this program (-o csv) with the
// convention, when header_line is the header of such a file; else nothing.
std::optional<ColumnMap> record_columns(Form form, Convention convention, std::string_view header_line);

// A data line of such a file: the values from their columns (quotes and the blanks around
// a field dropped), read and checked as parse_line reads them; nothing is carried.
ParsedLine parse_columns(Form form, std::string_view line, const ColumnMap& columns,
                         Convention convention = {});

// The text of a failed check for the value just read at the prompt, e.g.
// "zone 62 not in 0 to 61", with the value as stored, or east positive when east is set.
std::string check_reason(points::Prompt prompt, const points::Point& point, bool east = false);

// An unreadable value: 'F6103 <message>: "4x.5"', the text shown safely and cut short.
std::string unreadable_reason(textio::Error error, std::string_view text);

}  // namespace batch
