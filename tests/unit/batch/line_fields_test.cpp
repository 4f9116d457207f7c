// One line of a point file: separators, comments, carried fields, and every rejection.
#include "batch/line_fields.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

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

}  // namespace
