// The fixed-column text of one results row.
#pragma once

#include <array>
#include <cstdint>

namespace textio {

// 75 characters: the visible text in columns 0..67, the terminator in 68, blanks in 69..74.
using RowBuffer = std::array<char, 75>;

// Lays out one results row, overwriting all 75 characters of row: integers right-aligned
// (zone 0..3, northing 7..15, easting 17..25 in whole metres, degrees 33..36 and 53..58),
// minutes with one decimal rounded half away from zero in 39..43 and 62..66, the
// hemisphere letters in 44 and 67 (columns inclusive). A number too wide for its field
// shows as asterisks across the field.
void format_result_row(std::int32_t zone, std::int32_t northing, std::int32_t easting,
                       std::int32_t latitude_degrees, float latitude_minutes,
                       char latitude_letter, std::int32_t longitude_degrees,
                       float longitude_minutes, char longitude_letter, char terminator,
                       RowBuffer& row);

}  // namespace textio
