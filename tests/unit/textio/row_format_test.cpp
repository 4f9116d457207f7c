// The fixed columns of a results row.
#include "textio/row_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using textio::RowBuffer;

// Default arguments for one formatted row. A test changes just the fields it is about, so the rest
// of the row keeps the values of the worked example.
struct Row {
    std::int32_t zone = 17;
    std::int32_t northing = 4512345;
    std::int32_t easting = 632084;
    std::int32_t latitude_degrees = 40;
    float latitude_minutes = 45.27f;
    char latitude_letter = 'N';
    std::int32_t longitude_degrees = 79;
    float longitude_minutes = 26.04f;
    char longitude_letter = 'W';
};

std::string format(const Row& r) {
    RowBuffer row;
    // No field, blank or default letter of a row uses X, so an X left in the result marks a column
    // the formatter did not write.
    row.fill('X');
    textio::format_result_row(r.zone, r.northing, r.easting, r.latitude_degrees,
                              r.latitude_minutes, r.latitude_letter, r.longitude_degrees,
                              r.longitude_minutes, r.longitude_letter, '\0', row);
    // Built from the iterators because the row holds a NUL at column 68; a conversion from a C
    // string would stop there and lose the last six blanks.
    return std::string(row.begin(), row.end());
}

TEST(FormatResultRow, WorkedExample) {
    const std::string expected =
        std::string("  17     4512345    632084         40   45.3N            79    26.0W") +
        '\0' + "      ";
    // Checks the expected text itself before it is compared: 68 characters up to the W, the NUL,
    // then six blanks.
    ASSERT_EQ(expected.size(), 75u);
    EXPECT_EQ(format(Row{}), expected);
}

// Integers are right-aligned, and the minus sign takes a column. A value too wide for its field
// turns the whole field into asterisks: -999 fills the four columns of the zone, while -1000 needs
// five and gives "****".
TEST(FormatResultRow, IntegerFields) {
    struct Case {
        std::int32_t value;
        const char* northing;  // 9 columns; the easting shares the width
        const char* zone;      // 4 columns; the latitude degrees share it
        const char* longitude; // 6 columns
    };
    const Case cases[] = {
        {0,           "        0", "   0", "     0"},
        {180,         "      180", " 180", "   180"},
        {-5,          "       -5", "  -5", "    -5"},
        {9999,        "     9999", "9999", "  9999"},
        {-999,        "     -999", "-999", "  -999"},
        {10000,       "    10000", "****", " 10000"},
        {-1000,       "    -1000", "****", " -1000"},
        {-1234567,    " -1234567", "****", "******"},
        {999999999,   "999999999", "****", "******"},
        {1000000000,  "*********", "****", "******"},
        {-99999999,   "-99999999", "****", "******"},
        {-100000000,  "*********", "****", "******"},
        {std::numeric_limits<std::int32_t>::min(), "*********", "****", "******"},
    };
    // The same value goes into all five integer fields, so one row checks each width, and a field
    // that overflows has overflowing neighbours to disturb.
    for (const Case& c : cases) {
        Row r;
        r.zone = c.value;
        r.northing = c.value;
        r.easting = c.value;
        r.latitude_degrees = c.value;
        r.longitude_degrees = c.value;
        const std::string text = format(r);
        EXPECT_EQ(text.substr(0, 4), c.zone) << c.value;
        EXPECT_EQ(text.substr(7, 9), c.northing) << c.value;
        EXPECT_EQ(text.substr(17, 9), c.northing) << c.value;
        EXPECT_EQ(text.substr(33, 4), c.zone) << c.value;
        EXPECT_EQ(text.substr(53, 6), c.longitude) << c.value;
        // The blanks between the fields stay blanks, whatever the values.
        EXPECT_EQ(text.substr(4, 3), "   ");
        EXPECT_EQ(text.substr(16, 1), " ");
        EXPECT_EQ(text.substr(26, 7), "       ");
        EXPECT_EQ(text.substr(37, 2), "  ");
        EXPECT_EQ(text.substr(45, 8), "        ");
        EXPECT_EQ(text.substr(59, 3), "   ");
    }
}

// Minutes take five columns with one decimal, and a zero before the point is dropped. Rounding
// comes before the width check: 999.96 becomes 1000.0, six characters, so the field is starred.
// 59.96 shows as 60.0, with no carry into the degrees.
TEST(FormatResultRow, MinutesRoundHalfAwayFromZeroOnTheExactFloat) {
    struct Case {
        float minutes;
        const char* text;
    };
    const Case cases[] = {
        {0.0f,    "   .0"},
        {0.4f,    "   .4"},
        {0.07f,   "   .1"},
        {0.04f,   "   .0"},
        {0.05f,   "   .1"},  // 0.0500000007...
        {0.25f,   "   .3"},  // exactly a half
        {0.96f,   "  1.0"},
        {9.95f,   "  9.9"},  // held as 9.9499998...
        {45.25f,  " 45.3"},  // held exactly
        {59.94f,  " 59.9"},
        {59.96f,  " 60.0"},
        {999.94f, "999.9"},
        {999.96f, "*****"},
        {1e30f,   "*****"},
        {-0.5f,   "  -.5"},
        {-0.04f,  "   .0"},  // rounds to zero: no sign
        {-0.0f,   "   .0"},
        {-45.25f, "-45.3"},
        {-99.94f, "-99.9"},
        {-99.96f, "*****"},
        {std::numeric_limits<float>::infinity(), "*****"},
        {std::nanf(""), "*****"},
    };
    // Both minutes fields get the value, and the letter right after each must survive even when
    // the field is all asterisks.
    for (const Case& c : cases) {
        Row r;
        r.latitude_minutes = c.minutes;
        r.longitude_minutes = c.minutes;
        const std::string text = format(r);
        EXPECT_EQ(text.substr(39, 5), c.text) << c.minutes;
        EXPECT_EQ(text.substr(62, 5), c.text) << c.minutes;
        EXPECT_EQ(text[44], 'N');
        EXPECT_EQ(text[67], 'W');
    }
}

// A blank letter still takes its column, 44 or 67, so nothing after it moves and the terminator
// passed by format() stays at column 68.
TEST(FormatResultRow, BlankLettersAndTheTerminatorColumn) {
    Row r;
    r.latitude_letter = ' ';
    r.longitude_letter = ' ';
    const std::string text = format(r);
    EXPECT_EQ(text.substr(39, 6), " 45.3 ");
    EXPECT_EQ(text.substr(62, 6), " 26.0 ");
    EXPECT_EQ(text[68], '\0');
    EXPECT_EQ(text.substr(69), "      ");
    EXPECT_EQ(text.find('X'), std::string::npos);  // every character was written
}

}  // namespace
