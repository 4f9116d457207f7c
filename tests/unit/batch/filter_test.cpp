// The whole filter in-process: what each kind of line gives, line numbers over chunks
// and files, --strict, unreadable inputs, the summary and the exit status.
#include "batch/filter.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "batch/input.hpp"
#include "filter_run.hpp"

namespace {

using batch::Form;
using batch::Format;
using batch_testing::run_filter;

// Exercises batch::run from settings and input text to exact output, messages and status. Each
// test builds its Settings here, sends texts through run_filter and compares what comes back,
// mostly as whole strings, so a change in spacing, wording or line counting shows at once. The
// inputs that cannot be opened or read go to batch::run directly, since run_filter replaces the
// file list with its own. Large inputs are generated so that a rejected line falls far from the
// start, where chunk edges and parallel jobs could disturb numbering or order.
batch::Settings settings(Form form, Format format = Format::row, bool strict = false) {
    batch::Settings s;
    s.form = form;
    s.format = format;
    s.strict = strict;
    return s;
}

// The row is 68 characters, 69 with its line end; the tests of --strict multiply or compare by
// that 69.
constexpr const char* row_45_75 =
    "  18     5038400    460935         45   30.0N            75    30.0W";

// In rows a carriage return before the line end is dropped, the spaces of a blank line stay, and a
// last line without an end gains one.
TEST(Filter, CommentsAndBlankLinesAreKeptInRowsOnly) {
    const std::string input = "# survey 1\r\n\r\n45.5 75.5\r\n  \n45.5,75.5 id";
    const auto rows = run_filter(settings(Form::degrees), input);
    EXPECT_EQ(rows.out, std::string("# survey 1\n\n") + row_45_75 + "\n  \n" + row_45_75 + " id\n");
    EXPECT_EQ(rows.err, "");
    EXPECT_EQ(rows.status, batch::all_converted);

    // Kept lines leave no CSV record but still count: the two points carry their input line
    // numbers 3 and 5.
    const auto csv = run_filter(settings(Form::degrees, Format::csv), input);
    EXPECT_EQ(csv.out, std::string(batch::header(Format::csv)) +
                           "input1,3,18,5038400.5,460935.44,45.5,75.5,45,30,75,30,N,W,,\n"
                           "input1,5,18,5038400.5,460935.44,45.5,75.5,45,30,75,30,N,W,,id\n");
    const auto none = run_filter(settings(Form::degrees, Format::csv), "");
    EXPECT_EQ(none.out, batch::header(Format::csv));  // the header even for no lines
    EXPECT_EQ(none.status, batch::all_converted);
}

TEST(Filter, PointsFarOutGiveTheLegacyMachinesNumbers) {
    // Angles beyond 32-bit degrees split into the integer indefinite and minutes too
    // wide for the row, so both fields show asterisks and the latitude no letter; 6 *
    // zone wraps, so a longitude of -5e9 lands 7e8 degrees from its central meridian.
    const auto utm = run_filter(settings(Form::utm), "27 9997872 160360.468\n");
    // Zone, northing and easting still print as given; only the angles computed from them overflow
    // their fields.
    EXPECT_EQ(utm.out, "  27     9997872    160360       ****  *****         ******   *****E\n");
    const auto degrees = run_filter(settings(Form::degrees), "45 -5e9\n");
    // The first 26 columns are the zone, northing and easting, and all three fields overflow here.
    EXPECT_EQ(degrees.out.substr(0, 26), "****   ********* *********");
    // A lone sign is no number: the northing is +0, not -0.
    const auto csv = run_filter(settings(Form::utm, Format::csv), "18 - 500000\n");
    // Easting 500000 lies on the central meridian of zone 18, 183 - 6 * 18 = 75 degrees west, so
    // the longitude is exactly 75. Latitude 0 belongs to neither hemisphere and its letter column
    // stays empty.
    EXPECT_EQ(csv.out, std::string(batch::header(Format::csv)) + "input1,1,18,0,500000,0,75,0,0,75,0,,W,,\n");
}

TEST(Filter, RejectedLinesAreReportedWithTheirNumbersAndTheRunGoesOn) {
    const std::string input = "45.5 75.5\n90.5 0\n\n4x.5 1\n45.5 75.5\n";
    const auto rows = run_filter(settings(Form::degrees), input);
    EXPECT_EQ(rows.out, std::string(row_45_75) + "\n\n" + row_45_75 + "\n");
    EXPECT_EQ(rows.err,
              "input1:2: latitude 90.5 not in -90 to 90\n"
              "input1:4: F6103 invalid character, missing exponent or too long in real: \"4x.5\"\n"
              "mapconv-batch: 2 points converted, 2 lines rejected\n");
    EXPECT_EQ(rows.status, batch::some_rejected);

    const auto json = run_filter(settings(Form::degrees, Format::jsonl), input);
    EXPECT_NE(json.out.find("{\"file\":\"input1\",\"line\":2,\"error\":\"latitude 90.5 not in -90 to 90\",\"carried\":\"\"}\n"
                            "{\"file\":\"input1\",\"line\":4,\"error\":"),
              std::string::npos);
    EXPECT_EQ(json.err, rows.err);
}

TEST(Filter, StrictStopsAtTheFirstRejectedLineKeepingWhatCameBefore) {
    std::string input;
    for (int i = 0; i < 20000; ++i) input += "45.5 75.5\n";  // beyond one chunk
    input += "45.5 180.5\n45.5 75.5\n91 0\n";
    const auto rows = run_filter(settings(Form::degrees, Format::row, true), input);
    // Every point before the rejected line must be written, and nothing after it: 20000 rows of 69
    // bytes.
    EXPECT_EQ(rows.out.size(), 20000u * 69);
    EXPECT_EQ(rows.err, "input1:20001: longitude 180.5 above 180\n"
                        "mapconv-batch: 20000 points converted, 1 line rejected\n");
    EXPECT_EQ(rows.status, batch::some_rejected);

    const auto csv = run_filter(settings(Form::degrees, Format::csv, true), input);
    // Searching back from the byte before the final line end finds the end of the line before, so
    // the rest is the last record. The rejected line is that record, its value columns empty.
    EXPECT_EQ(csv.out.substr(csv.out.rfind('\n', csv.out.size() - 2) + 1),
              "input1,20001,,,,,,,,,,,,longitude 180.5 above 180,\n");

    batch::Settings replies = settings(Form::utm, Format::row, true);
    replies.replies = true;
    const auto r = run_filter(replies, "13\n4427547.5\n500000\n62\n13\n0\n0\n999\n");
    EXPECT_EQ(r.err, "input1:4: zone 62 not in 0 to 61\n"
                     "mapconv-batch: 1 point converted, 1 line rejected\n");
    EXPECT_EQ(r.out.size(), 69u);
}

// Chunks converted ahead of the rejected line, on other threads, write nothing after it.
TEST(Filter, StrictStopsAtTheSameLineWhateverTheJobs) {
    std::string input;
    for (int i = 0; i < 200000; ++i) input += i == 150001 ? "91 0\n" : "45.5 75.5 p\n";
    for (const Format f : {Format::row, Format::jsonl}) {
        // eight is copied from one before its jobs are set, so the two runs differ in nothing
        // else.
        batch::Settings one = settings(Form::degrees, f, true), eight = one;
        eight.jobs = 8;
        const auto a = run_filter(one, input), b = run_filter(eight, input);
        EXPECT_EQ(a.err, "input1:150002: latitude 91 not in -90 to 90\n"
                         "mapconv-batch: 150001 points converted, 1 line rejected\n");
        EXPECT_EQ(b.err, a.err);
        // Compared as a truth value, because a failed EXPECT_EQ would print both outputs,
        // megabytes of text.
        EXPECT_TRUE(a.out == b.out);
        // The rejected line adds a record in JSON Lines but no row, hence one line more.
        EXPECT_EQ(std::count(b.out.begin(), b.out.end(), '\n'), f == Format::row ? 150001 : 150002);
    }
}

TEST(Filter, LineNumbersHoldOverChunksAndStartAgainInEachFile) {
    std::string big;
    for (int i = 0; i < 30000; ++i) big += i % 7000 == 6999 ? "91 0\n" : "# filler line\n";
    const auto result =
        run_filter(settings(Form::degrees, Format::csv), {big, "45.5 75.5\n1 2 3\n999 1\n"});
    EXPECT_EQ(result.err,
              "input1:7000: latitude 91 not in -90 to 90\n"
              "input1:14000: latitude 91 not in -90 to 90\n"
              "input1:21000: latitude 91 not in -90 to 90\n"
              "input1:28000: latitude 91 not in -90 to 90\n"
              "input2:3: latitude 999 not in -90 to 90\n"
              "mapconv-batch: 2 points converted, 5 lines rejected\n");
    EXPECT_EQ(result.out.find("file,line,"), 0u);
    // The search starts at 10, just past the opening "file,line,", so a second header anywhere
    // would be found.
    EXPECT_EQ(result.out.find("line,", 10), std::string::npos);  // one header for all
    EXPECT_NE(result.out.find("\ninput2,2,"), std::string::npos);
    EXPECT_NE(result.out.find("\ninput1,28000,"), std::string::npos);
    EXPECT_NE(result.out.find(",3\n"), std::string::npos);  // carried
}

TEST(Filter, AnInputThatCannotBeReadIsReportedAndTheOthersRun) {
    batch::Settings s = settings(Form::degrees);
    // The first path cannot be opened; the second opens but fails when read. Both must be
    // reported, in order, since one failure does not end the run.
    s.files = {"/nonexistent/points.txt", "/"};
    const batch_testing::MemoryFile out, err;
    EXPECT_EQ(batch::run(s, out.fd(), err.fd()), batch::could_not_run);
    EXPECT_EQ(err.contents(), "mapconv-batch: /nonexistent/points.txt: No such file or directory\n"
                              "mapconv-batch: /: Is a directory\n");

    // A rejected line gives a status of its own, distinct from the one for an input that could not
    // be read.
    const auto result = run_filter(settings(Form::degrees), std::vector<std::string>{"45.5 75.5\n", "90.5 0\n"});
    EXPECT_EQ(result.status, batch::some_rejected);
    // The same two unreadable inputs must give the same status when they are taken as reply files.
    s.replies = true;
    EXPECT_EQ(batch::run(s, out.fd(), err.fd()), batch::could_not_run);
}

TEST(Filter, ALineTooLongIsRejectedAndTheNextOnesAreRead) {
    const std::string input =
        "45.5 75.5 " + std::string(batch::ChunkReader::longest_line, 'x') + "\n91 0\n45.5 75.5\n";
    const auto result = run_filter(settings(Form::degrees), input);
    EXPECT_TRUE(result.out == std::string(row_45_75) + "\n") << result.out.substr(0, 200);
    EXPECT_EQ(result.err, "input1:1: line longer than 1048576 bytes\n"
                          "input1:2: latitude 91 not in -90 to 90\n"
                          "mapconv-batch: 1 point converted, 2 lines rejected\n");
}

// A reply file that ends where a new point would begin has ended; one that ends inside a
// point is the interactive program's end of input.
TEST(Filter, ReplyFilesEndCleanlyOnlyBetweenPoints) {
    batch::Settings s = settings(Form::minutes);
    s.replies = true;
    // In this form one line answers with both degrees and minutes, so two lines make a point. The
    // blank lines after it do not start another.
    const auto clean = run_filter(s, "45 30\n75 30\n \n\n");
    EXPECT_EQ(clean.status, batch::all_converted);
    EXPECT_EQ(clean.err, "");
    EXPECT_EQ(clean.out, std::string(row_45_75) + "\n");

    const auto cut = run_filter(s, "45 30\n75 30\n45\n");
    EXPECT_EQ(cut.status, batch::some_rejected);
    EXPECT_EQ(cut.err, "input1:3:\nrun-time error F6501: READ(CON)\n- end of input\n"
                       "mapconv-batch: 1 point converted, 1 line rejected\n");
    // Each file is a run of its own; an unreadable reply ends them all.
    const auto two = run_filter(s, std::vector<std::string>{"45 30\n75 30\n999 0\nignored\n", "/\n75 30\n"});
    EXPECT_EQ(two.out.substr(0, 69), std::string(row_45_75) + "\n");
    // "/" keeps the zeros of a fresh record, not what the first file left.
    EXPECT_EQ(two.out.substr(69, 17), "  18           0 ");
    EXPECT_EQ(two.status, batch::all_converted);
}

}  // namespace
