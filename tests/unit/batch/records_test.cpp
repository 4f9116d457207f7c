// The three outputs of a point and of a rejected line, down to quoting and escapes.
#include "batch/records.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "batch/number_text.hpp"

namespace {

using batch::Format;

// Only the two angles are set; the conversion fills in the zone, coordinates, degree and minute
// parts. Positive longitude means west here, so 75.5 becomes 75 degrees 30 minutes W in zone 18.
// The easting of 460935.44 lies below 500000 because the point is half a degree west of the zone's
// central meridian.
points::Point converted_example() {
    points::Point p;
    p.latitude = 45.5f;
    p.longitude = 75.5f;
    mapconv::geodesy::ProjectionConstants k;
    mapconv::geodesy::set_projection_constants(k);
    points::convert_from_degrees(k, p);
    return p;
}

TEST(Records, APointInEachFormat) {
    const points::Point p = converted_example();
    std::string row, csv, json;
    batch::append_point(row, Format::row, {"pts.txt", 7}, p, "id 7");
    batch::append_point(csv, Format::csv, {"pts.txt", 7}, p, "a,\"b\"");
    batch::append_point(json, Format::jsonl, {"pts.txt", 7}, p, "a\t\"b\"\\");
    // The row leaves out the file and line and prints both coordinates without a fraction. The
    // other two formats keep the fraction in the shortest form: floats near 460935 are 1/32 apart,
    // so 460935.4375 is written 460935.44.
    EXPECT_EQ(row, "  18     5038400    460935         45   30.0N            75    30.0W id 7\n");
    EXPECT_EQ(batch::header(Format::csv),
              "file,line,zone,northing,easting,latitude,longitude,latitude_degrees,latitude_minutes,"
              "longitude_degrees,longitude_minutes,latitude_letter,longitude_letter,error,carried\n");
    EXPECT_EQ(csv, "pts.txt,7,18,5038400.5,460935.44,45.5,75.5,45,30,75,30,N,W,,\"a,\"\"b\"\"\"\n");
    EXPECT_EQ(json,
              "{\"file\":\"pts.txt\",\"line\":7,\"zone\":18,\"northing\":5038400.5,\"easting\":460935.44,"
              "\"latitude\":45.5,\"longitude\":75.5,\"latitude_degrees\":45,"
              "\"latitude_minutes\":30,\"longitude_degrees\":75,\"longitude_minutes\":30,"
              "\"latitude_letter\":\"N\",\"longitude_letter\":\"W\","
              "\"carried\":\"a\\u0009\\\"b\\\"\\\\\"}\n");
    EXPECT_EQ(batch::header(Format::row), "");
    EXPECT_EQ(batch::header(Format::jsonl), "");
}

TEST(Records, SignedPartsBlankLettersAndValuesThatAreNoNumbers) {
    points::Point p;
    p.zone = 30;
    p.northing = std::numeric_limits<float>::quiet_NaN();
    p.easting = -std::numeric_limits<float>::infinity();
    p.latitude = -0.0f;
    p.latitude_degrees = -10;
    p.latitude_minutes = 30.0f;  // signs that disagree: no hemisphere
    // Negative parts mean east, and the negative zero below does not clash with -5, so the letter
    // is E.
    p.longitude_degrees = -5;
    p.longitude_minutes = -0.0f;
    std::string csv, json, row;
    batch::append_point(csv, Format::csv, {"-", 1}, p, "");
    batch::append_point(json, Format::jsonl, {"-", 1}, p, "");
    batch::append_point(row, Format::row, {"-", 1}, p, "");
    EXPECT_EQ(csv, "-,1,30,nan,-inf,-0,0,-10,30,-5,-0,,E,,\n");
    // JSON has no literal for NaN or infinity, so both become null, where CSV prints nan and -inf
    // and the row fills its nine-character fields with asterisks. The 90 characters end just after
    // the longitude, which is left at its default and prints 0.
    EXPECT_EQ(json.substr(0, 90),
              "{\"file\":\"-\",\"line\":1,\"zone\":30,\"northing\":null,\"easting\":null,\"latitude\":-0,"
              "\"longitude\":0,");
    EXPECT_NE(json.find("\"latitude_letter\":\"\",\"longitude_letter\":\"E\""), std::string::npos);
    EXPECT_EQ(row.substr(0, 26), "  30   ********* *********");
}

// A name is quoted as any field is; a marked row output has the marker in the line's place.
TEST(Records, RejectedAndKeptLines) {
    std::string row, marked, csv, json;
    const batch::Place place{"my,\"x\".txt", 12};
    for (const Format f : {Format::row, Format::csv, Format::jsonl}) {
        std::string& out = f == Format::row ? row : f == Format::csv ? csv : json;
        batch::append_rejected(out, f, place, "F6103 bad: \"4x.5\"", "id");
        batch::append_kept(out, f, "# a comment");
    }
    batch::append_rejected(marked, Format::row, place, "F6103 bad", "id", true);
    // Empty carried text gives the marker alone, with no space after it.
    batch::append_rejected(marked, Format::row, place, "F6103 bad", "", true);
    // Without the marker argument a rejected line adds nothing to the row output; a kept line
    // appears there and in neither of the other formats.
    EXPECT_EQ(row, "# a comment\n");
    EXPECT_EQ(marked, "* id\n*\n");
    EXPECT_EQ(csv, "\"my,\"\"x\"\".txt\",12,,,,,,,,,,,,\"F6103 bad: \"\"4x.5\"\"\",id\n");
    EXPECT_EQ(json, "{\"file\":\"my,\\\"x\\\".txt\",\"line\":12,"
                    "\"error\":\"F6103 bad: \\\"4x.5\\\"\",\"carried\":\"id\"}\n");
}

// JSON holds Unicode only: well-formed UTF-8 passes, every other byte becomes U+FFFD.
TEST(Records, CarriedTextInJsonIsValidUtf8) {
    struct Case {
        std::string carried;
        std::string json;
    };
    // Replacement goes byte by byte: the surrogate's three bytes give three U+FFFD, not one. The
    // literal with \xFF is split because the b after it is a hex digit and would join the escape.
    const Case cases[] = {
        {"Zürich \xE2\x82\xAC \xF0\x9F\x97\xBA", "\"Zürich \xE2\x82\xAC \xF0\x9F\x97\xBA\""},
        {"a\xFF" "b", "\"a\\ufffdb\""},
        {"\xC3", "\"\\ufffd\""},                      // cut short
        {"\xC0\xAF", "\"\\ufffd\\ufffd\""},           // overlong
        {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // a surrogate
        {"\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},  // beyond U+10FFFF
        {"\x7F\x01", "\"\x7F\\u0001\""},
    };
    for (const Case& c : cases) {
        std::string json;
        batch::append_rejected(json, Format::jsonl, {"-", 1}, "", c.carried);
        EXPECT_EQ(json, "{\"file\":\"-\",\"line\":1,\"error\":\"\",\"carried\":" + c.json + "}\n") << c.carried;
    }
}

// Every float's text reads back to the same bits; between 1e-5 and 1e10 it has no
// exponent.
TEST(Records, FloatTextReadsBackToTheSameBits) {
    std::mt19937 random(8);
    std::uniform_int_distribution<std::uint32_t> any;
    for (int i = 0; i < 200000; ++i) {
        // Drawing the bits rather than the value spreads the samples over the whole exponent
        // range, negative and subnormal numbers included. NaN is skipped, as its text does not
        // carry the payload bits.
        const float f = std::bit_cast<float>(any(random));
        if (std::isnan(f)) continue;
        std::string text;
        batch::append_float(text, f);
        float back = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(error, std::errc{}) << text;
        ASSERT_EQ(end, text.data() + text.size()) << text;
        // Comparing bits tells -0 from 0, which == on floats would not.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(f)) << text;
        const float magnitude = std::fabs(f);
        if (magnitude >= 1e-5f && magnitude < 1e10f) {
            ASSERT_EQ(text.find('e'), std::string::npos) << text;
        }
    }
    std::string text;
    // append_float adds no separator, so the three texts run together: 500000, 1e+30 and -0.
    batch::append_float(text, 500000.0f);
    batch::append_float(text, 1e30f);
    batch::append_float(text, -0.0f);
    EXPECT_EQ(text, "5000001e+30-0");
}

}  // namespace
