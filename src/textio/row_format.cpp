#include "textio/row_format.hpp"

#include <cmath>
#include <cstddef>
#include <cstring>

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

// The digits of a number right-aligned in a field of the blank row, or asterisks across
// it when too wide. Written in place, right to left: the row is rebuilt for every
// conversion, so this stays free of strings, copies and library calls.
constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

class FieldText {
public:
    FieldText(Field field, RowBuffer& row, std::size_t length)
        : row_(row.data() + field.column), width_(field.width), fits_(length <= field.width),
          next_(row_ + field.width) {}
    // Two digits a division: the divisions are the whole cost of a row.
    void digits(std::uint32_t magnitude) {
        while (magnitude >= 100) {
            const std::uint32_t pair = magnitude % 100;
            magnitude /= 100;
            next_ -= 2;
            std::memcpy(next_, &digit_pairs[2 * pair], 2);
        }
        if (magnitude >= 10) {
            next_ -= 2;
            std::memcpy(next_, &digit_pairs[2 * magnitude], 2);
        } else {
            *--next_ = static_cast<char>('0' + magnitude);
        }
    }
    void put(char c) { *--next_ = c; }
    bool fits() const { return fits_; }
    void asterisks() const { std::memset(row_, '*', width_); }

private:
    char* row_;
    std::size_t width_;
    bool fits_;
    char* next_;
};

std::size_t digit_count(std::uint32_t magnitude) {
    std::size_t count = 1;
    for (std::uint32_t limit = 10; count < 10 && magnitude >= limit; limit *= 10) ++count;
    return count;
}

void integer_field(std::int32_t value, Field field, RowBuffer& row) {
    // In unsigned arithmetic the most negative value has a magnitude too.
    const auto bits = static_cast<std::uint32_t>(value);
    const std::uint32_t magnitude = value < 0 ? 0u - bits : bits;
    FieldText text(field, row, digit_count(magnitude) + (value < 0 ? 1 : 0));
    if (!text.fits()) return text.asterisks();
    text.digits(magnitude);
    if (value < 0) text.put('-');
}

// One decimal, the half decided on the float's exact value: 45.25 gives 45.3, while
// 9.95f (9.9499998...) gives 9.9. Below 1 there is no digit before the point (".5").
void fixed_point_field(float value, Field field, RowBuffer& row) {
    // Exact: a float's 24-bit significand times 10 fits a double's 53 bits.
    const double scaled = static_cast<double>(value) * 10.0;
    if (!(std::fabs(scaled) < 999999.5)) {  // a million tenths or more, or not a number
        std::memset(row.data() + field.column, '*', field.width);
        return;
    }
    // Halves away from zero, as round() takes them; the fraction left by the truncation
    // is exact, both being below 2^20.
    auto tenths = static_cast<std::int64_t>(scaled);
    const double fraction = scaled - static_cast<double>(tenths);
    if (fraction >= 0.5) ++tenths;
    if (fraction <= -0.5) --tenths;
    const auto magnitude = static_cast<std::uint32_t>(tenths < 0 ? -tenths : tenths);
    // The point and the tenth, the units only from 1 up, the sign when it is not zero.
    const std::size_t length =
        2 + (magnitude >= 10 ? digit_count(magnitude / 10) : 0) + (tenths < 0 ? 1 : 0);
    FieldText text(field, row, length);
    if (!text.fits()) return text.asterisks();
    text.digits(magnitude % 10);
    text.put('.');
    if (magnitude >= 10) text.digits(magnitude / 10);
    if (tenths < 0) text.put('-');  // a value that rounds to zero shows no sign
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
