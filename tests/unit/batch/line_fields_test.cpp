// One line of a point file: separators, comments, carried fields, and every rejection.
#include "batch/line_fields.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using batch::Form;
using batch::LineKind;

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(ParseLine, SeparatorsCommentsAndCarriedFields) {
    struct Case {
        std::string line;
        LineKind kind;
        float latitude, longitude;
        std::string carried;
    };
    const Case cases[] = {
        {"45.5 75.5", LineKind::point, 45.5f, 75.5f, ""},
        {"45.5\t75.5", LineKind::point, 45.5f, 75.5f, ""},
        {"45.5,75.5", LineKind::point, 45.5f, 75.5f, ""},
        {"  45.5 ,\t75.5  ", LineKind::point, 45.5f, 75.5f, ""},
        {"45.5 75.5\r", LineKind::point, 45.5f, 75.5f, ""},
        {"45.5 75.5 station 7, \"old\"  ", LineKind::point, 45.5f, 75.5f, "station 7, \"old\"  "},
        {"45.5,75.5,id-3,x", LineKind::point, 45.5f, 75.5f, "id-3,x"},
        {"45.5 75.5 , ,tail", LineKind::point, 45.5f, 75.5f, ",tail"},  // one separator only
        {"45.5 75.5 # note", LineKind::point, 45.5f, 75.5f, "# note"},
        {"", LineKind::kept, 0, 0, ""},
        {" \t \r", LineKind::kept, 0, 0, ""},
        {"# 45.5 75.5", LineKind::kept, 0, 0, ""},
        {"   #", LineKind::kept, 0, 0, ""},
        {"#ff 1 2", LineKind::kept, 0, 0, ""},  // a comment, not radix 16
    };
    for (const Case& c : cases) {
        const batch::ParsedLine p = batch::parse_line(Form::degrees, c.line);
        EXPECT_EQ(p.kind, c.kind) << c.line;
        EXPECT_EQ(p.carried, c.carried) << c.line;
        if (c.kind == LineKind::point) {
            EXPECT_EQ(bits(p.point.latitude), bits(c.latitude)) << c.line;
            EXPECT_EQ(bits(p.point.longitude), bits(c.longitude)) << c.line;
        }
    }
}

// The values are stored as a reply stores them: the reader's own conversions.
TEST(ParseLine, ValuesAreStoredAsRepliesAre) {
    const batch::ParsedLine u = batch::parse_line(Form::utm, "16#1f 1.5d2 -.5");
    ASSERT_EQ(u.kind, LineKind::point);
    EXPECT_EQ(u.point.zone, 31);
    EXPECT_EQ(u.point.northing, 150.0f);
    EXPECT_EQ(bits(u.point.easting), bits(-0.5f));
    // 18 significant digits, the rest ignored rather than rounded.
    const batch::ParsedLine d = batch::parse_line(Form::degrees, "1.00000005960464478 -");
    ASSERT_EQ(d.kind, LineKind::point);
    EXPECT_EQ(bits(d.point.latitude), 0x3F800000u);
    EXPECT_EQ(bits(d.point.longitude), bits(0.0f));  // a lone sign: no number to carry it
    const batch::ParsedLine m = batch::parse_line(Form::minutes, "-10 30.25 +5 -75");
    ASSERT_EQ(m.kind, LineKind::point);
    EXPECT_EQ(m.point.latitude_degrees, -10);
    EXPECT_EQ(m.point.latitude_minutes, 30.25f);
    EXPECT_EQ(m.point.longitude_degrees, 5);
    EXPECT_EQ(m.point.longitude_minutes, -75.0f);
}

// Each rejection names the first value that failed, in the order of the dialogue's
// readings and checks; 999 is no sentinel here.
TEST(ParseLine, RejectionsAndTheirReasons) {
    struct Case {
        Form form;
        std::string line;
        std::string reason;
        std::string carried;
    };
    const Case cases[] = {
        {Form::utm, "62 0 0", "zone 62 not in 0 to 61", ""},
        {Form::utm, "-1 0 0 x", "zone -1 not in 0 to 61", "x"},
        {Form::utm, "999 0 0", "zone 999 not in 0 to 61", ""},
        {Form::utm, "13 9997887 0", "northing 9997887 not below 9997887", ""},
        {Form::utm, "13 9997886.9 0", "northing 9997887 not below 9997887", ""},  // as stored
        {Form::utm, "13 1e7", "northing 10000000 not below 9997887", ""},  // before the missing
        {Form::utm, "12.5 0 0", "F6101 invalid character in integer: \"12.5\"", ""},
        {Form::utm, "2147483648 0 0", "F6100 integer magnitude above 2147483647: \"2147483648\"", ""},
        {Form::utm, "1#0 0 0", "F6303 radix not between 2 and 36: \"1#0\"", ""},
        {Form::utm, "13 0", "easting missing", ""},
        {Form::utm, "13,,0", "northing missing", ""},
        {Form::utm, ",13 0 0", "zone missing", ""},
        {Form::degrees, "90.5 0", "latitude 90.5 not in -90 to 90", ""},
        {Form::degrees, "-90.5 0", "latitude -90.5 not in -90 to 90", ""},
        {Form::degrees, "999 0", "latitude 999 not in -90 to 90", ""},
        {Form::degrees, "45 180.5", "longitude 180.5 above 180", ""},
        {Form::degrees, "45 999", "longitude 999 above 180", ""},
        {Form::degrees, "4x.5 1", "F6103 invalid character, missing exponent or too long in real: \"4x.5\"", ""},
        {Form::degrees, "..5 1", "F6102 second decimal point before any digit: \"..5\"", ""},
        {Form::degrees, "1e39 1", "F6104 real value beyond the range of a 32-bit float: \"1e39\"", ""},
        {Form::degrees, "45", "longitude missing", ""},
        {Form::degrees, "'45' 1", "F6103 invalid character, missing exponent or too long in real: \"'45'\"", ""},
        {Form::minutes, "91 0 0 0", "latitude degrees 91 not in -90 to 90", ""},
        {Form::minutes, "45 x 0 0", "F6103 invalid character, missing exponent or too long in real: \"x\"", ""},
        {Form::minutes, "45 0 -181 0", "longitude degrees -181 not in -180 to 180", ""},
        {Form::minutes, "999 0 0 0", "latitude degrees 999 not in -90 to 90", ""},
        {Form::minutes, "45.5 0 0 0", "F6101 invalid character in integer: \"45.5\"", ""},
        {Form::minutes, "45 0 75", "longitude minutes missing", ""},
        // What is quoted back is cut short and cannot reach a terminal as control bytes.
        {Form::degrees, "\x1b[2J\"\\\xff 0",
         "F6103 invalid character, missing exponent or too long in real: \"\\x1b[2J\\\"\\\\\\xff\"", ""},
        {Form::degrees, std::string(45, '7') + "x 0",
         "F6103 invalid character, missing exponent or too long in real: \"" +
             std::string(40, '7') + "\"...", ""},
    };
    for (const Case& c : cases) {
        const batch::ParsedLine p = batch::parse_line(c.form, c.line);
        EXPECT_EQ(p.kind, LineKind::rejected) << c.line;
        EXPECT_EQ(p.reason, c.reason) << c.line;
        EXPECT_EQ(p.carried, c.carried) << c.line;
    }
}

// A value longer than a reply keeps is unreadable, as it is at a prompt.
TEST(ParseLine, AValueBeyondWhatAReplyKeepsIsUnreadable) {
    const std::string zone = std::string(300, '0') + "5";
    EXPECT_EQ(batch::parse_line(Form::utm, zone + " 0 0").reason.substr(0, 5), "F6101");
    EXPECT_EQ(batch::parse_line(Form::utm, std::string(250, '0') + "5 0 0").kind, LineKind::point);
}

// Lines of any bytes: every one is kept, a point or a rejection with a reason, and the
// carried fields are the end of the line itself.
TEST(ParseLine, AnyBytesGiveAnAnswerAndNothingBeyondTheLine) {
    constexpr char alphabet[] = "0123456789 ,\t\r.-+eEdD#*/'()x\x01\x80\xff";
    std::mt19937 random(8);
    std::uniform_int_distribution<std::size_t> length(0, 40), pick(0, sizeof alphabet - 2);
    for (int i = 0; i < 30000; ++i) {
        std::string line;
        for (std::size_t n = length(random); n > 0; --n) line += alphabet[pick(random)];
        for (const Form form : {Form::utm, Form::degrees, Form::minutes}) {
            const batch::ParsedLine p = batch::parse_line(form, line);
            EXPECT_EQ(p.kind == LineKind::rejected, !p.reason.empty()) << line;
            if (!p.carried.empty()) {
                ASSERT_GE(p.carried.data(), line.data());
                ASSERT_EQ(p.carried.data() + p.carried.size(), line.data() + line.size() -
                                                                   (line.ends_with('\r') ? 1 : 0));
            }
        }
    }
}

std::vector<std::uint32_t> value_bits(const points::Point& p) {
    return {static_cast<std::uint32_t>(p.zone), bits(p.northing), bits(p.easting),
            bits(p.latitude), bits(p.longitude),
            static_cast<std::uint32_t>(p.latitude_degrees),
            static_cast<std::uint32_t>(p.longitude_degrees), bits(p.latitude_minutes),
            bits(p.longitude_minutes)};
}

// A hemisphere letter reads exactly as the same value typed with its sign, also where the
// sign changes the reading (no digit: +0), and in either convention, since it is absolute.
TEST(ParseLine, HemisphereLettersAreTheSignedValues) {
    struct Case {
        Form form;
        std::string lettered, signed_form;
        batch::Convention convention;
    };
    const batch::Convention east{true, false}, lon_lat{false, true};
    const Case cases[] = {
        {Form::degrees, "33.9S 18.4E", "-33.9 -18.4", {}},
        {Form::degrees, "33.9s,18.4e tail", "-33.9,-18.4 tail", {}},
        {Form::degrees, "45.5N 75.5W", "45.5 75.5", {}},
        {Form::degrees, "-33.9S -18.4E", "-33.9 -18.4", {}},
        {Form::degrees, "0S .E", "-0 -.", {}},
        {Form::degrees, "1e-50S 3.4028234e38E", "-1e-50 -3.4028234e38", {}},
        {Form::degrees, "1.5d1S 2+1e", "-1.5d1 -2+1", {}},
        {Form::minutes, "45 30.0N 75 30.0W", "45 30.0 75 30.0", {}},
        {Form::minutes, "45 30.0S 75 30.0E", "-45 -30.0 -75 -30.0", {}},
        {Form::minutes, "-45 30S 0 -.5E", "-45 -30 -0 -.5", {}},
        {Form::minutes, "16#1f 30S 7 .e", "16#-1f -30 -7 -.", {}},
        {Form::minutes, "16#-1f 30S 7 .e", "16#-1f -30 -7 -.", {}},
        // Letters say the hemisphere whatever the convention: 18.4E is east under --east.
        {Form::degrees, "33.9S 18.4E", "-33.9 18.4", east},
        {Form::degrees, "18.4E 33.9S", "-18.4 -33.9", lon_lat},
        {Form::minutes, "75 30.0W 45 30.0N", "75 30.0 45 30.0", lon_lat},
    };
    for (const Case& c : cases) {
        const batch::ParsedLine lettered = batch::parse_line(c.form, c.lettered, c.convention);
        const batch::ParsedLine plain = batch::parse_line(c.form, c.signed_form, c.convention);
        ASSERT_EQ(lettered.kind, LineKind::point) << c.lettered << ": " << lettered.reason;
        ASSERT_EQ(plain.kind, LineKind::point) << c.signed_form << ": " << plain.reason;
        EXPECT_EQ(value_bits(lettered.point), value_bits(plain.point)) << c.lettered;
        EXPECT_EQ(lettered.carried, plain.carried) << c.lettered;
    }
}

TEST(ParseLine, LettersThatDisagreeOrDoNotBelongAreRejected) {
    struct Case {
        Form form;
        std::string line;
        std::string reason;
    };
    const Case cases[] = {
        {Form::degrees, "-33.9N 18.4", "latitude \"-33.9N\": sign and hemisphere letter N disagree"},
        {Form::degrees, "+33.9S 18.4", "latitude \"+33.9S\": sign and hemisphere letter S disagree"},
        {Form::degrees, "33.9 -18.4W", "longitude \"-18.4W\": sign and hemisphere letter W disagree"},
        {Form::minutes, "-45 30N 75 30", "latitude \"-45\": sign and hemisphere letter N disagree"},
        {Form::minutes, "45 -30n 75 30", "latitude \"-30n\": sign and hemisphere letter N disagree"},
        {Form::minutes, "16#-1f 30n 75 30", "latitude \"16#-1f\": sign and hemisphere letter N disagree"},
        {Form::minutes, "+45 30s 75 30", "latitude \"+45\": sign and hemisphere letter S disagree"},
        // A letter of the other angle, a letter alone, a letter on the whole degrees.
        {Form::degrees, "33.9E 18.4", "F6103 invalid character, missing exponent or too long in real: \"33.9E\""},
        {Form::degrees, "N 18.4", "F6103 invalid character, missing exponent or too long in real: \"N\""},
        {Form::minutes, "45N 30 75 30", "F6101 invalid character in integer: \"45N\""},
        {Form::utm, "18 5038400S 1", "F6103 invalid character, missing exponent or too long in real: \"5038400S\""},
        // The check reads the signed value.
        {Form::degrees, "90.5S 1", "latitude -90.5 not in -90 to 90"},
        {Form::minutes, "45 30 181 0E", "longitude degrees -181 not in -180 to 180"},
    };
    for (const Case& c : cases) {
        const batch::ParsedLine p = batch::parse_line(c.form, c.line);
        EXPECT_EQ(p.kind, LineKind::rejected) << c.line;
        EXPECT_EQ(p.reason, c.reason) << c.line;
    }
}

// --east negates the longitude's values, which is exact, and --lon-lat takes the angles
// the other way round; the checks and their reasons stay those of the user's numbers.
TEST(ParseLine, EastAndLongitudeFirstAreTheDefaultNegatedAndSwapped) {
    const batch::Convention both{true, true};
    std::mt19937 random(17);
    std::uniform_real_distribution<float> latitude(-90, 90), longitude(-400, 180);
    for (int i = 0; i < 2000; ++i) {
        const std::string lat = std::to_string(latitude(random));
        std::string lon = std::to_string(longitude(random));
        const std::string flipped = lon[0] == '-' ? lon.substr(1) : "-" + lon;
        const std::string line = lat + " " + lon + " x", swapped = flipped + " " + lat + " x";
        const batch::ParsedLine d = batch::parse_line(Form::degrees, line);
        const batch::ParsedLine e = batch::parse_line(Form::degrees, swapped, both);
        ASSERT_EQ(d.kind, LineKind::point) << lat << " " << lon;
        ASSERT_EQ(e.kind, LineKind::point) << flipped << " " << lat;
        EXPECT_EQ(value_bits(e.point), value_bits(d.point)) << lat << " " << lon;
        EXPECT_EQ(e.carried, "x");
    }
    const batch::ParsedLine m = batch::parse_line(Form::minutes, "-75 -30.5 45 15", both);
    ASSERT_EQ(m.kind, LineKind::point);
    EXPECT_EQ(value_bits(m.point), value_bits(batch::parse_line(Form::minutes, "45 15 75 30.5").point));

    struct Case {
        Form form;
        std::string line;
        batch::Convention convention;
        std::string reason;
    };
    const Case rejections[] = {
        {Form::degrees, "45 -180.5", {true, false}, "longitude -180.5 below -180"},
        {Form::degrees, "-180.5 45", both, "longitude -180.5 below -180"},
        {Form::degrees, "-180.5 95", both, "longitude -180.5 below -180"},  // the first in the line
        {Form::degrees, "1 95", both, "latitude 95 not in -90 to 90"},
        {Form::degrees, "45", both, "latitude missing"},
        {Form::minutes, "181 0 45 0", both, "longitude degrees 181 not in -180 to 180"},
        {Form::minutes, "10 0 91 0", both, "latitude degrees 91 not in -90 to 90"},
        {Form::minutes, "10 0 45", both, "latitude minutes missing"},
        {Form::utm, "62 0 0", both, "zone 62 not in 0 to 61"},  // no angle to convert
    };
    for (const Case& c : rejections) {
        const batch::ParsedLine p = batch::parse_line(c.form, c.line, c.convention);
        EXPECT_EQ(p.kind, LineKind::rejected) << c.line;
        EXPECT_EQ(p.reason, c.reason) << c.line;
    }
    // A line of a reply file is checked west positive and reported so.
    points::Point p;
    p.longitude = 180.5f;
    EXPECT_EQ(batch::check_reason(points::Prompt::longitude, p), "longitude 180.5 above 180");
}

TEST(Columns, NamedColumnsOfAHeaderLineInAnyOrder) {
    const std::vector<std::string> names{"lat", "lon"};
    const batch::ColumnMap map =
        batch::map_columns("\xEF\xBB\xBFid, \"lon\" ,name,lat,lat\r", names);
    ASSERT_EQ(map.error, "");
    ASSERT_EQ(map.count, 2u);
    EXPECT_EQ(map.index[0], 3u);  // the first of two columns of one name
    EXPECT_EQ(map.index[1], 1u);

    struct Case {
        std::string line;
        LineKind kind;
        float latitude, longitude;
        std::string reason;
    };
    const Case cases[] = {
        {"7,75.5,Ottawa,45.5,0", LineKind::point, 45.5f, 75.5f, ""},
        {"7, \"75.5\" ,\"a, \"\"quoted\"\" name\",  45.5 \r", LineKind::point, 45.5f, 75.5f, ""},
        {"7,18.4E,x,33.9S", LineKind::point, -33.9f, -18.4f, ""},
        {"7,75.5,x,", LineKind::rejected, 0, 0, "latitude missing"},
        {"7,75.5", LineKind::rejected, 0, 0, "latitude missing"},
        {"7,75.5,x,\"\"", LineKind::rejected, 0, 0, "latitude missing"},
        {"7,75.5,x,95", LineKind::rejected, 0, 0, "latitude 95 not in -90 to 90"},
        {"7,75.5,x,\"4\"\"5\"", LineKind::rejected, 0, 0,
         "F6103 invalid character, missing exponent or too long in real: \"4\\\"\\\"5\""},
        {"  # a comment", LineKind::kept, 0, 0, ""},
        {"", LineKind::kept, 0, 0, ""},
    };
    for (const Case& c : cases) {
        const batch::ParsedLine p = batch::parse_columns(Form::degrees, c.line, map);
        EXPECT_EQ(p.kind, c.kind) << c.line;
        EXPECT_EQ(p.reason, c.reason) << c.line;
        EXPECT_EQ(p.carried, "") << c.line;
        if (c.kind == LineKind::point) {
            EXPECT_EQ(bits(p.point.latitude), bits(c.latitude)) << c.line;
            EXPECT_EQ(bits(p.point.longitude), bits(c.longitude)) << c.line;
        }
    }
    EXPECT_EQ(batch::map_columns("lat,longitude", names).error,
              "no column \"lon\" in the header line");
    EXPECT_EQ(batch::map_columns("", names).error, "no column \"lat\" in the header line");
}

}  // namespace
