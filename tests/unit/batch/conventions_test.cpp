// Data from elsewhere through the whole filter: header lines, named CSV columns (a file
// written by -o csv read back), east-positive and longitude-first conventions, and
// --strict stopping at the same line on any number of jobs.
#include "batch/filter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "filter_run.hpp"

namespace {

using batch::Form;
using batch::Format;
using batch_testing::run_filter;

batch::Settings settings(Form form, Format format, batch::Convention convention = {}) {
    batch::Settings s;
    s.form = form;
    s.format = format;
    s.convention = convention;
    return s;
}

// The records of CSV output by column name; no field here holds a quote or a comma.
using Record = std::map<std::string, std::string>;
std::vector<Record> records_of(const std::string& csv) {
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names;
    for (std::istringstream h(line); std::getline(h, line, ',');) names.push_back(line);
    std::vector<Record> records;
    while (std::getline(in, line)) {
        Record r;
        std::istringstream fields(line + ",");
        for (std::size_t i = 0; i < names.size(); ++i) std::getline(fields, r[names[i]], ',');
        records.push_back(r);
    }
    return records;
}

std::uint32_t bits(const std::string& text) { return std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr)); }

// Points of every form, some with their hemisphere letters, one rejected.
std::string points_of(Form form) {
    switch (form) {
        case Form::utm: return "18 5038400.5 460935.44 a\n55 -3753918 259577\n61 1e6 -2e5\n62 0 0\n";
        case Form::degrees: return "45.5 75.5 a\n33.9S 18.4E\n-89.9,-179.5\n95 0\n";
        case Form::minutes: break;
    }
    return "45 30 75 30 a\n33 54.0S 18 24.0E\n-10 30.25 5 -75\n91 0 0 0\n";
}

// The values that -o csv writes, read back by name with --columns, give the same values
// again, bit for bit: the stored floats survive the trip.
TEST(Columns, ACsvWrittenByTheFilterReadsBack) {
    const std::map<Form, std::vector<std::string>> columns{
        {Form::utm, {"zone", "northing", "easting"}},
        {Form::degrees, {"latitude", "longitude"}},
        {Form::minutes, {"latitude_degrees", "latitude_minutes", "longitude_degrees", "longitude_minutes"}},
    };
    for (const auto& [form, names] : columns) {
        const auto first = run_filter(settings(form, Format::csv), points_of(form));
        ASSERT_EQ(first.status, batch::some_rejected);
        batch::Settings again = settings(form, Format::csv);
        again.columns = names;
        const auto second = run_filter(again, first.out);
        // --header alone knows the columns of its own CSV.
        batch::Settings header = settings(form, Format::csv);
        header.header = true;
        EXPECT_EQ(run_filter(header, first.out).out, second.out);
        const std::vector<Record> a = records_of(first.out), b = records_of(second.out);
        ASSERT_EQ(a.size(), 4u);
        ASSERT_EQ(b.size(), 4u) << second.out;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(b[i].at("line"), std::to_string(i + 2));  // the header is line 1
            for (const auto& [name, value] : a[i]) {
                if (name != "line" && name != "carried") {
                    EXPECT_EQ(b[i].at(name), value) << name;
                }
            }
        }
        // The rejected record has no values: missing, and reported as such.
        std::string missing = names[0] + " missing";
        std::replace(missing.begin(), missing.end(), '_', ' ');
        EXPECT_EQ(b[3].at("error"), missing);
        EXPECT_EQ(second.err, "input1:5: " + missing + "\n" +
                                  "mapconv-batch: 3 points converted, 1 line rejected\n");
    }
}

TEST(Columns, HeaderLinesAreSkippedAndMissingColumnsStopTheirInputOnly) {
    batch::Settings header = settings(Form::degrees, Format::csv);
    header.header = true;
    const auto skipped = run_filter(header, std::vector<std::string>{"lat lon\n45.5 75.5\n90.5 0\n", "1 2\n3 4\n"});
    const std::vector<Record> r = records_of(skipped.out);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].at("line"), "2");
    EXPECT_EQ(r[1].at("line"), "3");
    EXPECT_EQ(r[2].at("line"), "2");  // of the second input, whose first line went too
    EXPECT_EQ(r[2].at("latitude"), "3");
    EXPECT_EQ(skipped.err, "input1:3: latitude 90.5 not in -90 to 90\n"
                           "mapconv-batch: 2 points converted, 1 line rejected\n");

    batch::Settings named = settings(Form::degrees, Format::csv);
    named.columns = {"lat", "lon"};
    const auto missing = run_filter(named, std::vector<std::string>{"lat,long\n45.5,75.5\n", "lon,lat\n75.5,45.5\n"});
    EXPECT_EQ(missing.status, batch::could_not_run);
    EXPECT_EQ(missing.err, "mapconv-batch: input1: no column \"lon\" in the header line\n");
    ASSERT_EQ(records_of(missing.out).size(), 1u);
    EXPECT_EQ(records_of(missing.out)[0].at("latitude"), "45.5");
}

// --east --lon-lat on the same points, longitudes negated and written first: the same
// values, negated and in the other order, in CSV and JSON Lines; the row is the screen's.
TEST(Conventions, EastLongitudeFirstIsTheDefaultNegatedAndSwapped) {
    std::mt19937 random(19);
    std::uniform_real_distribution<float> latitude(-90, 90), longitude(-300, 180);
    std::uniform_int_distribution<int> degrees(-90, 90), minutes(-70, 70);
    std::string plain, turned, plain_minutes, turned_minutes;
    const auto flip = [](const std::string& t) { return t[0] == '-' ? t.substr(1) : "-" + t; };
    for (int i = 0; i < 300; ++i) {
        const std::string lat = std::to_string(latitude(random)), lon = std::to_string(longitude(random));
        plain += lat + " " + lon + " id" + std::to_string(i) + "\n";
        turned += flip(lon) + " " + lat + " id" + std::to_string(i) + "\n";
        const std::string d = std::to_string(degrees(random)), m = std::to_string(minutes(random));
        const std::string ld = std::to_string(2 * degrees(random)), lm = std::to_string(minutes(random));
        plain_minutes += d + " " + m + " " + ld + " " + lm + "\n";
        turned_minutes += flip(ld) + " " + flip(lm) + " " + d + " " + m + "\n";
    }
    const batch::Convention both{true, true};
    for (const bool minute_form : {false, true}) {
        const Form form = minute_form ? Form::minutes : Form::degrees;
        const std::string& a_in = minute_form ? plain_minutes : plain;
        const std::string& b_in = minute_form ? turned_minutes : turned;
        const auto a = run_filter(settings(form, Format::csv), a_in);
        const auto b = run_filter(settings(form, Format::csv, both), b_in);
        ASSERT_EQ(a.err, "");
        ASSERT_EQ(b.err, "");
        const std::string header = b.out.substr(0, b.out.find('\n'));
        EXPECT_EQ(header, "file,line,zone,northing,easting,longitude,latitude,longitude_degrees,"
                          "longitude_minutes,latitude_degrees,latitude_minutes,longitude_letter,"
                          "latitude_letter,error,carried");
        const std::vector<Record> ra = records_of(a.out), rb = records_of(b.out);
        ASSERT_EQ(ra.size(), 300u);
        ASSERT_EQ(rb.size(), 300u);
        for (std::size_t i = 0; i < ra.size(); ++i) {
            for (const auto& [name, value] : ra[i]) {
                if (name.starts_with("longitude_d")) {
                    EXPECT_EQ(std::stol(rb[i].at(name)), -std::stol(value)) << name;
                } else if (name == "longitude" || name == "longitude_minutes") {
                    EXPECT_EQ(bits(rb[i].at(name)), bits(value) ^ 0x80000000u) << name << " " << value;
                } else {
                    EXPECT_EQ(rb[i].at(name), value) << name;
                }
            }
        }
        // What --east --lon-lat wrote reads back with them and --header, to the same values.
        batch::Settings back = settings(form, Format::csv, both);
        back.header = true;
        const std::vector<Record> rc = records_of(run_filter(back, b.out).out);
        ASSERT_EQ(rc.size(), rb.size());
        for (std::size_t i = 0; i < rb.size(); ++i) {
            for (const auto& [name, value] : rb[i]) {
                if (name != "line" && name != "carried") {
                    EXPECT_EQ(rc[i].at(name), value) << name;
                }
            }
        }
        // JSON Lines: the same numbers; the names say which is which.
        const auto ja = run_filter(settings(form, Format::jsonl), a_in);
        const auto jb = run_filter(settings(form, Format::jsonl, both), b_in);
        EXPECT_LT(ja.out.find("\"latitude\":"), ja.out.find("\"longitude\":"));
        EXPECT_LT(jb.out.find("\"longitude\":"), jb.out.find("\"latitude\":"));
        EXPECT_EQ(std::count(jb.out.begin(), jb.out.end(), '\n'), 300);
        // Rows show the hemisphere letters of the same points.
        EXPECT_EQ(run_filter(settings(form, Format::row, both), b_in).out,
                  run_filter(settings(form, Format::row), a_in).out);
    }
}

// --strict stops at the first rejected line however many chunks are converted at once:
// later rejections, in chunks converted before it is written, change nothing.
TEST(Strict, StopsAtTheSameLineOnAnyNumberOfJobs) {
    std::string input;
    for (int i = 1; i <= 120000; ++i) {
        const bool rejected = i == 70001 || i == 70002 || i == 90000 || i == 110000;
        input += rejected ? "95 1\n" : std::to_string(i % 89) + ".25 75.5\n";
    }
    batch::Settings s = settings(Form::degrees, Format::csv);
    s.strict = true;
    s.jobs = 1;
    const auto one = run_filter(s, input);
    s.jobs = 8;
    for (int run = 0; run < 3; ++run) {
        const auto eight = run_filter(s, input);
        EXPECT_EQ(eight.status, one.status);
        EXPECT_EQ(eight.err, one.err);
        EXPECT_TRUE(eight.out == one.out) << "outputs differ at run " << run;
    }
    EXPECT_EQ(one.status, batch::some_rejected);
    EXPECT_EQ(one.err, "input1:70001: latitude 95 not in -90 to 90\n"
                       "mapconv-batch: 70000 points converted, 1 line rejected\n");
    const std::vector<Record> r = records_of(one.out);
    ASSERT_EQ(r.size(), 70001u);
    EXPECT_EQ(r.back().at("line"), "70001");
}

}  // namespace
