// The batch filter and the interactive program on the same values: the rows must be the
// ones the screen shows. The interactive program runs headless through its screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter_run.hpp"
#include "screens/conversion_screen.hpp"
#include "screens/dialogues.hpp"
#include "support/headless_machine.hpp"

namespace {

using batch::Form;
using batch_testing::run_filter;

struct Screen : testing_support::HeadlessMachine {
    screens::Session session{machine};

    // The dialogue of the form on a fresh conversion screen, replies from a file; the
    // rows it wrote, oldest first.
    std::vector<std::string> rows(Form form, const std::string& replies, int expected_rows) {
        mapconv::geodesy::set_projection_constants(session.constants);
        backend.feed_input(replies);
        session.conversion_mode = form == Form::utm ? 1 : form == Form::degrees ? 2 : 3;
        screens::draw_conversion_screen(session);
        try {
            if (form == Form::utm) {
                screens::utm_entry_dialogue(session);
            } else {
                screens::geographic_entry_dialogue(session);
            }
        } catch (const platform::Exited&) {
            // an unreadable reply: the rows before it stay on the screen
        }
        std::vector<std::string> written;
        for (int row = 5 + expected_rows - 1; row >= 5; --row) written.push_back(row_text(row, 6, 68));
        return written;
    }
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The replies that type one line's values at the dialogue's prompts.
std::string replies_of(Form form, const std::string& line) {
    std::vector<std::string> values;
    for (std::size_t start = 0; start < line.size();) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        values.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    std::string replies;
    if (form == Form::minutes) {
        replies = values.at(0) + " " + values.at(1) + "\n" + values.at(2) + " " + values.at(3) + "\n";
    } else {
        for (const std::string& v : values) replies += v + "\n";
    }
    return replies;
}

struct FormCase {
    Form form;
    std::vector<std::string> lines;  // each accepted by the dialogue's checks
};

// The worked examples of the dialogues and the edge cases of the results row: ends of
// the ranges, blank hemisphere letters, minutes that round to 60.0, metres and degrees
// too wide for their fields, exponents and radix forms, values beyond the projection.
const FormCase form_cases[] = {
    {Form::degrees,
     {"45.5 75.5", "-33.9 -18.4", "0.5 179", "90 0", "-90 0", "45 180", "45 -200", "0 0",
      "-0.0001 0.0001", "40.7545 79.434", "1e-50 3", "-.5 -179.99", "84 -177", "45.5D0 7.55E1",
      "60 -1e10", "-45 -3e38", "89.99999 0.00001", "1.5+1 -", "45.999 74.9999"}},
    {Form::minutes,
     {"45 30 75 30", "-33 -54 -18 -24", "-10 30 5 -75", "90 0 180 0", "-90 0 -180 0", "0 0 0 0",
      "45 59.96 75 0.04", "16#2D 30 75 30", "45 30.5 75 1e1", "45 -30 -75 30", "0 -0.5 0 1e30",
      "-0 -0 - -"}},
    {Form::utm,
     {"13 4427547.5 500000", "18 5038400.5 460935.4375", "31 0 500000", "0 5000000 400000",
      "61 5000000 600000", "13 -20000000 999", "13 999 1e30", "13 9997886 500000",
      "1 -1e30 5", "17 4512345 632084", "16#11 -1234567.9 -5e5", "30 9997886.4 -1e9", "45 1 1"}},
};

TEST(Agreement, EachLineGivesTheRowTheScreenShowsForTheSameReplies) {
    for (const FormCase& c : form_cases) {
        std::string file;
        for (const std::string& line : c.lines) file += line + "\n";
        batch::Settings settings;
        settings.form = c.form;
        const auto result = run_filter(settings, file);
        EXPECT_EQ(result.status, batch::all_converted) << result.err;
        const std::vector<std::string> rows = lines_of(result.out);
        ASSERT_EQ(rows.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            Screen screen;
            const std::string end = c.form == Form::minutes ? "999 0\n" : "999\n";
            const auto shown = screen.rows(c.form, replies_of(c.form, c.lines[i]) + end, 1);
            EXPECT_EQ(rows[i], shown.at(0)) << c.lines[i];
            EXPECT_EQ(screen.backend.bells(), 0) << c.lines[i];
        }
    }
}

// Reply files as mapconv < FILE reads them: values over lines, empty values and slashes
// that keep the record's value, repeats, rejected points, CR LF, 999 where it ends the
// dialogue. The filter must write every row the screen shows, oldest first.
TEST(Agreement, ReplyFilesGiveTheRowsOfTheScreenOldestFirst) {
    struct ReplyCase {
        Form form;
        std::string replies;
        int rows;
        int bells;
    };
    const ReplyCase cases[] = {
        {Form::degrees, "45.5\n75.5\n-33.9\n-18.4\n999\n", 2, 0},
        {Form::degrees, "45.5 1\n75.5\n/\n,\n90.5\n45\n180.5\n2*30\n\n\n-200\n999\n", 3, 2},
        {Form::degrees, "45.5\r\n75.5\r\n999\r\nignored\n", 1, 0},
        {Form::degrees, "45\n999\n999\n", 0, 1},  // 999 is no longitude
        {Form::minutes, "45 30\n75,30\n-10 -30 9\n-5\n\n-30\n999/\n", 2, 0},
        {Form::minutes, "91 0\n45\n30\n181 0\n,15\n75 /\n999 0\n", 1, 2},
        {Form::minutes, "45 30\n75 30\n,,\n,,\n999 0\n", 2, 0},
        // The values kept are the ones the row before left, made non-negative.
        {Form::minutes, "-45 -30\n-75 -30\n,,\n,,\n999 0\n", 2, 0},
        {Form::utm, "13\n4427547.5\n500000\n/\n1e6\n,\n62\n13\n9997887\n999\n", 2, 2},
        {Form::utm, "18 5038400.5\n5038400.5\n460935.4375\n16#12\n999\n1e30\n999\n", 2, 0},
        {Form::utm, "2*13\n4427547.5 9\n500000\n999", 1, 0},  // no line end after 999
    };
    for (const ReplyCase& c : cases) {
        Screen screen;
        const auto shown = screen.rows(c.form, c.replies, c.rows);
        EXPECT_FALSE(screen.backend.exit_status().has_value()) << c.replies;  // ended on 999
        EXPECT_EQ(screen.backend.bells(), c.bells) << c.replies;
        EXPECT_EQ(screen.row_text(5 + c.rows, 6, 68), std::string(68, ' ')) << c.replies;

        batch::Settings settings;
        settings.form = c.form;
        settings.replies = true;
        const auto result = run_filter(settings, c.replies);
        EXPECT_EQ(lines_of(result.out), shown) << c.replies;
        EXPECT_EQ(result.status, c.bells > 0 ? batch::some_rejected : batch::all_converted)
            << c.replies << result.err;
    }
}

// An unreadable reply: the rows before it, then the interactive program's report.
TEST(Agreement, AnUnreadableReplyEndsWithTheInteractiveReport) {
    const std::string replies = "45.5\n75.5\n\n4x.5\n75.5\n999\n";
    Screen screen;
    const auto shown = screen.rows(Form::degrees, replies, 1);
    EXPECT_EQ(screen.backend.exit_status(), 1);

    batch::Settings settings;
    settings.replies = true;
    const auto result = run_filter(settings, replies);
    EXPECT_EQ(lines_of(result.out), shown);
    EXPECT_EQ(result.err, "input1:4:" + screen.backend.error_output() +
                              "mapconv-batch: 1 point converted, 1 line rejected\n");
    EXPECT_EQ(result.status, batch::some_rejected);
}

}  // namespace
