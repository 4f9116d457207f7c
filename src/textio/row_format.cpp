#include "textio/row_format.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>

namespace textio {
namespace {

struct Field {
    std::size_t column;  // first column in the row buffer
    std::size_t width;
};

// The layout of the row buffer; the columns between the fields are blanks.
//                                 column  width
constexpr Field zone_field              {  0,    4 };
constexpr Field northing_field          {  7,    9 };
constexpr Field easting_field           { 17,    9 };
constexpr Field latitude_degrees_field  { 33,    4 };
constexpr Field latitude_minutes_field  { 39,    5 };
constexpr std::size_t latitude_letter_column = 44;
constexpr Field longitude_degrees_field { 53,    6 };
constexpr Field longitude_minutes_field { 62,    5 };
constexpr std::size_t longitude_letter_column = 67;
constexpr std::size_t terminator_column = 68;
static_assert(terminator_column + 7 == std::tuple_size_v<RowBuffer>);

// Right-aligned in the field, blanks before; asterisks across it when too wide.
void place(std::string_view text, Field field, RowBuffer& row) {
    char* const start = row.data() + field.column;
    if (text.size() > field.width) {
        std::fill(start, start + field.width, '*');
        return;
    }
    std::fill(start, start + field.width - text.size(), ' ');
    std::copy(text.begin(), text.end(), start + field.width - text.size());
}

void integer_field(std::int32_t value, Field field, RowBuffer& row) {
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    place(std::string_view(text, static_cast<std::size_t>(end - text)), field, row);
}

// One decimal, the half decided on the float's exact value: 45.25 gives 45.3, while
// 9.95f (9.9499998...) gives 9.9. Below 1 there is no digit before the point (".5").
void fixed_point_field(float value, Field field, RowBuffer& row) {
    // Exact: a float's 24-bit significand times 10 fits a double's 53 bits, and round()
    // takes halves away from zero.
    const double tenths = std::round(static_cast<double>(value) * 10.0);
    if (!(std::fabs(tenths) < 1e6)) {  // far too wide, or not a number
        place(std::string_view("******"), field, row);
        return;
    }
    const auto magnitude = static_cast<std::int64_t>(std::fabs(tenths));
    char text[16];
    char* out = text;
    if (tenths < 0) *out++ = '-';  // a value that rounds to zero shows no sign
    if (magnitude >= 10) out = std::to_chars(out, text + sizeof text, magnitude / 10).ptr;
    *out++ = '.';
    *out++ = static_cast<char>('0' + magnitude % 10);
    place(std::string_view(text, static_cast<std::size_t>(out - text)), field, row);
}

}  // namespace

void format_result_row(std::int32_t zone, std::int32_t northing, std::int32_t easting,
                       std::int32_t latitude_degrees, float latitude_minutes,
                       char latitude_letter, std::int32_t longitude_degrees,
                       float longitude_minutes, char longitude_letter, char terminator,
                       RowBuffer& row) {
    row.fill(' ');
    integer_field(zone, zone_field, row);
    integer_field(northing, northing_field, row);
    integer_field(easting, easting_field, row);
    integer_field(latitude_degrees, latitude_degrees_field, row);
    fixed_point_field(latitude_minutes, latitude_minutes_field, row);
    row[latitude_letter_column] = latitude_letter;
    integer_field(longitude_degrees, longitude_degrees_field, row);
    fixed_point_field(longitude_minutes, longitude_minutes_field, row);
    row[longitude_letter_column] = longitude_letter;
    row[terminator_column] = terminator;
}

}  // namespace textio
