// What the batch filter writes for each line: the results row, CSV or JSON Lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "points/fields.hpp"
#include "points/point.hpp"

namespace batch {

enum class Format {
    row,    // the results row of the screen, 68 characters, then the carried fields
    csv,    // a header, then file, line, the stored values in full, error, carried (RFC 4180)
    jsonl,  // one object a line with the same names; null for a value that is no number
};

// The first line of the output (with its line end), or nothing.
std::string_view header(Format format, points::Convention convention = {});

// Where a record comes from: the input's name as given ("-" for standard input) and the
// number of the line within that input.
struct Place {
    std::string_view file;
    std::uint64_t line;
};

// A converted point: p holds both forms as computed, degree and minute parts signed. CSV
// and JSON Lines give the longitude's values and columns by the convention; the row is
// the screen's, whose hemisphere letters say it all.
void append_point(std::string& out, Format format, Place place, const points::Point& p,
                  std::string_view carried, points::Convention convention = {});

// A rejected line: a record with the reason in CSV and JSON Lines; in a row nothing, or
// the marker line when marked.
void append_rejected(std::string& out, Format format, Place place, std::string_view reason,
                     std::string_view carried, bool marked = false);

// What a marked row output has in place of a rejected line: no row, blank or comment
// line starts with it.
inline constexpr std::string_view rejected_marker = "*";

// A blank or comment line, without its line end: kept in a row, skipped in the others.
void append_kept(std::string& out, Format format, std::string_view line);

}  // namespace batch
