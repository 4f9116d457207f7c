// One line of a point file: separators, comments, carried fields, and every rejection.
#include "batch/line_fields.hpp"
#include "textio/conversion.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using batch::Form;
using batch::LineKind;

// Checks how one line of text becomes a point, a kept line or a rejection with its reason. Tables
// of lines go through parse_line, or through map_columns and parse_columns for named columns, and
// random texts are held against the conversions in textio or against a second line that must mean
// the same. Floats are compared by their bits, here and in value_bits, because == would take -0
// for +0 and the sign of a zero is part of what is tested. The reasons are compared word for word,
// as they are what the user reads.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(ParseLine, SeparatorsCommentsAndCarriedFields) {
    struct Case {
        std::string line;
        LineKind kind;
        float latitude, longitude;
        std::string carried;
    };
    // After the last value one separator is taken, blanks with at most one comma, and the rest is
    // carried as it stands: " , ,tail" loses " , " and leaves ",tail". Trailing blanks are carried
    // too, but a final carriage return is not. A # makes a comment only as the first character
    // that is not blank; after the values it is carried text.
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
        // The zeros beside kept lines in the table only fill its columns; such a line has no
        // values to compare.
        if (c.kind == LineKind::point) {
            EXPECT_EQ(bits(p.point.latitude), bits(c.latitude)) << c.line;
            EXPECT_EQ(bits(p.point.longitude), bits(c.longitude)) << c.line;
        }
    }
}

// The values are stored as a reply stores them: the reader's own conversions.
TEST(ParseLine, ValuesAreStoredAsRepliesAre) {
    // Radix and exponent forms are accepted as at a prompt: 16#1f is 1 * 16 + 15 = 31, and 1.5d2
    // is 1.5 * 100 = 150.
    const batch::ParsedLine u = batch::parse_line(Form::utm, "16#1f 1.5d2 -.5");
    ASSERT_EQ(u.kind, LineKind::point);
    EXPECT_EQ(u.point.zone, 31);
    EXPECT_EQ(u.point.northing, 150.0f);
    EXPECT_EQ(bits(u.point.easting), bits(-0.5f));
    // 18 significant digits, the rest ignored rather than rounded.
    const batch::ParsedLine d = batch::parse_line(Form::degrees, "1.00000005960464478 -");
    ASSERT_EQ(d.kind, LineKind::point);
    // 0x3F800000 is 1.0f. The text lies almost exactly half-way to the next float, 0x3F800001, so
    // the choice between them shows how the digits were taken.
    EXPECT_EQ(bits(d.point.latitude), 0x3F800000u);
    EXPECT_EQ(bits(d.point.longitude), bits(0.0f));  // a lone sign: no number to carry it
    // Degrees and minutes are stored as typed, each with its own sign: -10 with 30.25 stays a
    // negative and a positive value, and neither sign is passed to the other.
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
    // Checks run on the stored float. Between 2^23 and 2^24 floats are 1 apart, so 9997886.9 is
    // stored as 9997887, fails the limit and is quoted as that number. Each value is read and
    // checked before the next is looked for, so "13 1e7" reports its northing and not the easting
    // that is absent. In "-1 0 0 x" the first value fails, yet the x is still carried: the line is
    // cut to its end all the same. A quoted value stops after 40 characters, and the dots that
    // mark the cut stand outside the quotes.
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
    // 301 characters are more than a reply keeps and 251 are not, though both are zeros with a 5
    // at the end. The second reads as zone 5, so it is the length that fails and not the size of
    // the number.
    const std::string zone = std::string(300, '0') + "5";
    EXPECT_EQ(batch::parse_line(Form::utm, zone + " 0 0").reason.substr(0, 5), "F6101");
    EXPECT_EQ(batch::parse_line(Form::utm, std::string(250, '0') + "5 0 0").kind, LineKind::point);
}

// Lines of any bytes: every one is kept, a point or a rejection with a reason, and the
// carried fields are the end of the line itself.
TEST(ParseLine, AnyBytesGiveAnAnswerAndNothingBeyondTheLine) {
    // The characters are those that steer the parser: digits, separators, signs, exponent letters,
    // the radix and comment mark, quotes, and bytes outside plain text.
    constexpr char alphabet[] = "0123456789 ,\t\r.-+eEdD#*/'()x\x01\x80\xff";
    std::mt19937 random(8);
    // The range includes both ends, and sizeof counts the terminating null, so the last index is
    // sizeof - 2: for "abc" sizeof is 4 and the last index 2.
    std::uniform_int_distribution<std::size_t> length(0, 40), pick(0, sizeof alphabet - 2);
    for (int i = 0; i < 30000; ++i) {
        std::string line;
        for (std::size_t n = length(random); n > 0; --n) line += alphabet[pick(random)];
        for (const Form form : {Form::utm, Form::degrees, Form::minutes}) {
            const batch::ParsedLine p = batch::parse_line(form, line);
            // A rejection without a reason, or a reason on a line that was not rejected, would
            // each break this equality.
            EXPECT_EQ(p.kind == LineKind::rejected, !p.reason.empty()) << line;
            if (!p.carried.empty()) {
                // carried points into the line itself and is no copy, so the line must outlive it.
                // It has to begin inside the line and end where the line ends, before one closing
                // carriage return if there is one.
                ASSERT_GE(p.carried.data(), line.data());
                ASSERT_EQ(p.carried.data() + p.carried.size(), line.data() + line.size() -
                                                                   (line.ends_with('\r') ? 1 : 0));
            }
        }
    }
}

// Values are taken apart in the same pass as the line is cut; every one must come out
// as the reader's own conversion of its text gives it, near float half-way points, at
// 18 and 19 digits, at the ends of the integer range, with signs and leading zeros.
TEST(ParseLine, ValuesReadInOnePassAreTheReadersConversions) {
    // A fixed seed with plain remainders, and no distribution, gives the same texts with every
    // standard library, so a failure can be repeated.
    std::mt19937 random(23);
    const auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
        return text;
    };
    const auto real_text = [&] {
        std::string text = random() % 3 == 0 ? "-" : random() % 5 == 0 ? "+" : "";
        // Up to 11 digits on each side of the point give at most 22, enough to pass the 18 that
        // count. No digits at all is possible too, which leaves a lone sign or point to be read.
        const int whole = static_cast<int>(random() % 12), fraction = static_cast<int>(random() % 12);
        text += digits(whole);
        if (random() % 4 != 0) text += "." + digits(fraction);
        if (random() % 16 == 0) text += "e" + std::to_string(static_cast<int>(random() % 60) - 30);
        // An empty text would vanish between separators and the next value would take its place,
        // so 0 stands in for it.
        return text.empty() ? std::string("0") : text;
    };
    const auto integer_text = [&] {
        std::string text = random() % 3 == 0 ? "-" : random() % 5 == 0 ? "+" : "";
        // Up to 10 digits, so that some integers pass 2147483647 and must fail as too large.
        text += digits(static_cast<int>(random() % 11));
        return text.empty() ? std::string("0") : text;
    };
    std::vector<std::string> reals;
    for (int i = 0; i < 60000; ++i) reals.push_back(real_text());
    // Half-way between floats, and a double step either side: the quick way must not decide.
    for (const float f : {1.0f, 45.5f, 3.3554432e7f, 9997886.0f, 1e-30f}) {
        // A double has bits to spare for the point between two neighbouring floats, so half is
        // exact: for 1.0f it is 1 + 2^-24.
        const double half = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 2 * f))) / 2;
        for (const double d : {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300)}) {
            char text[64];
            // 17 significant digits are enough to tell any double from its neighbours, so the
            // three texts stay three different values.
            std::snprintf(text, sizeof text, "%.17g", d);
            reals.emplace_back(text);
        }
    }
    // The whole numbers have 18 and 19 digits, either side of the count that is kept; the others
    // put leading zeros, a point or a signed zero where digits are counted.
    reals.insert(reals.end(), {"123456789012345678", "1234567890123456789", "0.00000000000000001",
                               "000000000000000000.5", "99999999999999999.9", "-0", "-.0", "+.5"});
    std::vector<std::string> integers;
    for (int i = 0; i < 20000; ++i) integers.push_back(integer_text());
    integers.insert(integers.end(), {"999999999", "1000000000", "2147483647", "2147483648",
                                     "-2147483647", "0000000001", "-0", "+7"});
    for (std::size_t i = 0; i < reals.size(); ++i) {
        const std::string& lat = reals[i];
        // There are 60023 texts, not a multiple of the prime 7919, so this step visits each one
        // once: every text serves as a latitude and as a longitude, in pairs that are not
        // neighbours.
        const std::string& lon = reals[(i * 7919) % reals.size()];
        const batch::ParsedLine p = batch::parse_line(Form::degrees, lat + " " + lon);
        const auto a = textio::real_from_text(lat), b = textio::real_from_text(lon);
        // Latitude is bounded on both sides, longitude only above: -300 is accepted in this
        // convention. The line must be rejected exactly when either text is unreadable or out of
        // range.
        if (a.error != textio::Error::none || b.error != textio::Error::none || !(a.value <= 90 && a.value >= -90) ||
            b.value > 180) {
            EXPECT_EQ(p.kind, LineKind::rejected) << lat << " " << lon;
            continue;
        }
        ASSERT_EQ(p.kind, LineKind::point) << lat << " " << lon << ": " << p.reason;
        EXPECT_EQ(bits(p.point.latitude), bits(a.value)) << lat;
        EXPECT_EQ(bits(p.point.longitude), bits(b.value)) << lon;
        // Against the definition itself too, where no shortcut is taken.
        EXPECT_EQ(bits(p.point.latitude), bits(textio::real_from_text_extended(lat).value)) << lat;
    }
    for (const std::string& zone : integers) {
        const auto z = textio::integer_from_text(zone);
        const batch::ParsedLine p = batch::parse_line(Form::utm, zone + " 0 0");
        // A zone may fail in two ways. Only a text that is no integer gives a reason opening with
        // the reader's code; one that reads well but lies outside 0 to 61 is reported by its
        // value.
        if (z.error != textio::Error::none || z.value < 0 || z.value > 61) {
            EXPECT_EQ(p.kind, LineKind::rejected) << zone;
            if (z.error != textio::Error::none) {
                EXPECT_EQ(p.reason.substr(0, 5), textio::error_code(z.error)) << zone;
            }
            continue;
        }
        ASSERT_EQ(p.kind, LineKind::point) << zone;
        EXPECT_EQ(p.point.zone, z.value) << zone;
    }
    for (const std::string& degrees : integers) {  // any whole degrees beyond the check
        const batch::ParsedLine p = batch::parse_line(Form::minutes, degrees + " 0 0 0");
        const auto d = textio::integer_from_text(degrees);
        if (d.error == textio::Error::none && d.value >= -90 && d.value <= 90) {
            ASSERT_EQ(p.kind, LineKind::point) << degrees;
            // Degrees that can be read but are out of range must be quoted as the number stored,
            // not as typed: "0000000001" would show as 1.
            EXPECT_EQ(p.point.latitude_degrees, d.value) << degrees;
        } else if (d.error == textio::Error::none) {
            EXPECT_EQ(p.reason, "latitude degrees " + std::to_string(d.value) + " not in -90 to 90");
        }
    }
}

// Every field is taken, also those the form does not fill, so two lines agree only if they leave
// the whole point alike. The integers are cast to share one vector with the float bits.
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
    // Inside, west and north are positive, so S and E give negative values. In minutes the one
    // letter stands on the minutes and signs both numbers: "45 30.0S" is -45 and -30.0. With a
    // radix the sign belongs after the mark, 16#-1f. A minus that agrees with its letter is not
    // applied twice: -33.9S stays -33.9. A final e is the letter even where an exponent could
    // stand, so 2+1e equals -2+1. "0S" is -0 because it has a digit, while ".E" has none and gives
    // +0.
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
        // Both lines are read under the same convention, so the signed form has to be written in
        // the user's sense: 18.4E matches 18.4 under east and -18.4 without it.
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
    // In minutes the sign and the letter may stand on different numbers; the reason quotes the
    // number with the sign, "-45", and not the one with the letter. A plus is a sign as well and
    // disagrees with S. A letter is looked for only where it can belong: in 33.9E as a latitude
    // the E is an exponent without digits, and 45N fails as an integer. A letter that is accepted
    // signs the value before the range check, which is why 90.5S is reported as -90.5.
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
    // Longitudes go down to -400 because the default convention sets no lower limit; negated, the
    // same points reach 400 east.
    std::uniform_real_distribution<float> latitude(-90, 90), longitude(-400, 180);
    for (int i = 0; i < 2000; ++i) {
        const std::string lat = std::to_string(latitude(random));
        std::string lon = std::to_string(longitude(random));
        // The sign is changed in the text, so both lines hold the same digits and any difference
        // in the bits comes from the parser: "-12.500000" becomes "12.500000".
        const std::string flipped = lon[0] == '-' ? lon.substr(1) : "-" + lon;
        const std::string line = lat + " " + lon + " x", swapped = flipped + " " + lat + " x";
        const batch::ParsedLine d = batch::parse_line(Form::degrees, line);
        const batch::ParsedLine e = batch::parse_line(Form::degrees, swapped, both);
        ASSERT_EQ(d.kind, LineKind::point) << lat << " " << lon;
        ASSERT_EQ(e.kind, LineKind::point) << flipped << " " << lat;
        // Point fields mean the same in either convention, west positive, so the converted values
        // need no swapping back before they are compared.
        EXPECT_EQ(value_bits(e.point), value_bits(d.point)) << lat << " " << lon;
        EXPECT_EQ(e.carried, "x");
    }
    // Longitude first and east positive: -75 -30.5 is 75 30.5 west, and 45 15 is the latitude, the
    // same point as "45 15 75 30.5" by default.
    const batch::ParsedLine m = batch::parse_line(Form::minutes, "-75 -30.5 45 15", both);
    ASSERT_EQ(m.kind, LineKind::point);
    EXPECT_EQ(value_bits(m.point), value_bits(batch::parse_line(Form::minutes, "45 15 75 30.5").point));

    struct Case {
        Form form;
        std::string line;
        batch::Convention convention;
        std::string reason;
    };
    // An east longitude of -180.5 is 180.5 once negated and fails the upper limit, but the reason
    // turns number and limit back to the user's sign: "below -180". Order follows the line: with
    // longitude first, -180.5 is reported before 95, and a lone 45 is taken as the longitude, so
    // it is the latitude that is missing.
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
    // index follows the order of the names asked for, not of the header: names[0] is "lat", found
    // at 3 counting from 0, and names[1] is "lon", at 1.
    EXPECT_EQ(map.index[0], 3u);  // the first of two columns of one name
    EXPECT_EQ(map.index[1], 1u);

    struct Case {
        std::string line;
        LineKind kind;
        float latitude, longitude;
        std::string reason;
    };
    // Columns that were not named are passed over, but their quotes still count: the comma in "a,
    // ""quoted"" name" does not end the field, so 45.5 stays at index 3. A line that is too short,
    // an empty field and an empty pair of quotes all read as missing. Doubled quotes inside a
    // value are not undone, so "4""5" is quoted back with both. Hemisphere letters work as in
    // plain lines.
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
        // With named columns nothing is carried, not even the columns that were passed over.
        EXPECT_EQ(p.carried, "") << c.line;
        if (c.kind == LineKind::point) {
            EXPECT_EQ(bits(p.point.latitude), bits(c.latitude)) << c.line;
            EXPECT_EQ(bits(p.point.longitude), bits(c.longitude)) << c.line;
        }
    }
    // A name must match whole: "longitude" does not serve for "lon". When several are absent, as
    // with an empty header, the first one asked for is reported.
    EXPECT_EQ(batch::map_columns("lat,longitude", names).error,
              "no column \"lon\" in the header line");
    EXPECT_EQ(batch::map_columns("", names).error, "no column \"lat\" in the header line");
}

}  // namespace
