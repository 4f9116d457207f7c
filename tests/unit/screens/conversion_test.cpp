// The conversion screen, its results table and both dialogues, on the headless machine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/keys.hpp"
#include "points/point.hpp"
#include "screens/conversion_screen.hpp"
#include "screens/dialogues.hpp"
#include "screens/menu.hpp"
#include "support/headless_machine.hpp"

namespace {

using screens::Session;
namespace keys = platform::keys;

// Fixture for the tests below. The base class, and with it the machine, is constructed before
// session, so the session can be built on the machine here.
struct Conversion : testing_support::HeadlessMachine {
    Session session{machine};

    // Most tests call the dialogues directly instead of going through run_menu_loop, so the
    // projection constants are filled in here before any conversion runs.
    Conversion() { mapconv::geodesy::set_projection_constants(session.constants); }

    // Runs one dialogue of the mode on a fresh conversion screen with replies from a file.
    void run(int mode, std::string_view replies) {
        // The replies are queued before the dialogue starts, and must contain one that ends it.
        // Modes 2 and 3 share a dialogue that receives nothing but the session, so conversion_mode
        // has to be set first for it to tell decimal degrees from degrees and minutes.
        backend.feed_input(replies);
        session.conversion_mode = mode;
        screens::draw_conversion_screen(session);
        if (mode == 1) {
            screens::utm_entry_dialogue(session);
        } else {
            screens::geographic_entry_dialogue(session);
        }
    }
    // Index i of this text is screen column 6 + i, which is how the fixed offsets in the tests are
    // to be read: index 44 is column 50, index 67 is column 73.
    std::string table_row(int row) { return row_text(row, 6, 68); }
    // Covers columns 3 to 75, wider than table_row, so a stray character beside the row text is
    // noticed too.
    bool table_row_blank(int row) { return row_text(row, 3, 73) == std::string(73, ' '); }
};

// The conversion screen, rows 0..24, as UTF-8 with trailing blanks cut.
constexpr const char* empty_conversion_screen = R"(
 ╔═════════════════════════════════════════════════════════════════════════════╗
 ║            U.T.M.                     Latitude              Longitude       ║
 ║    Zone    Northing   Easting        Deg    Min            Deg     Min      ║
 ╠═════════════════════════════════════════════════════════════════════════════╣
 ║                                                                             ║
 ║                                                                             ║
 ║                                                                             ║
 ║                                                                             ║
 ║                                                                             ║
 ║                                                                             ║
 ║                                                                             ║
 ║                                                                             ║
 ║                                                                             ║
 ║                                                                             ║
 ║                                                                             ║
 ║                                                                             ║
 ║                                                                             ║
 ║                                                                             ║
 ║                                                                             ║
 ║                                                                             ║
 ║                                                                             ║
 ╚═════════════════════════════════════════════════════════════════════════════╝

                              Enter 999 to end input
)";

TEST(ConversionScreen, DrawsTheBoxHeadingsAndHintInTheirColours) {
    Conversion c;
    // Dirties all 25 rows first, so that a cell the drawing fails to clear shows up as an x or as
    // attribute 0x4E.
    c.fill_screen('x', 0x4E);
    screens::draw_conversion_screen(c.session);
    // The raw string opens with a line break, which stands for the blank row 0; the top of the box
    // is therefore row 1 and the table lines are rows 5 to 21.
    EXPECT_EQ(c.trimmed_screen(), empty_conversion_screen);
    struct Probe {
        int row, column;
        std::uint8_t colour, monochrome;
    };
    // One list serves both colour schemes. It takes in the box corners and edges, both ends of the
    // hint (columns 30 and 51), the table fill, and cells just outside these areas, which keep
    // 0x07.
    const Probe probes[] = {
        {1, 1, 0x04, 0x07},  {1, 40, 0x04, 0x07},  {4, 79, 0x04, 0x07}, {12, 1, 0x04, 0x07},
        {22, 79, 0x04, 0x07}, {2, 14, 0x0E, 0x0F}, {3, 6, 0x0E, 0x0F},  {3, 31, 0x0E, 0x0F},
        {2, 41, 0x0B, 0x0F}, {3, 72, 0x0B, 0x0F},  {24, 30, 0x30, 0x70}, {24, 51, 0x30, 0x70},
        {5, 2, 0x13, 0x00},  {21, 78, 0x13, 0x00}, {2, 2, 0x07, 0x07},  {3, 78, 0x07, 0x07},
        {23, 5, 0x07, 0x07}, {0, 0, 0x07, 0x07},   {24, 52, 0x07, 0x07}, {12, 0, 0x07, 0x07},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(c.attribute(p.row, p.column), p.colour) << p.row << "," << p.column;
    }
    // The hint is written last and fills columns 30 to 51 of row 24, so the cursor rests at column
    // 52.
    EXPECT_EQ(c.machine.read_cursor().row, 24);
    EXPECT_EQ(c.machine.read_cursor().column, 52);

    c.session.monochrome_flag = 1;
    screens::draw_conversion_screen(c.session);
    for (const Probe& p : probes) {
        EXPECT_EQ(c.attribute(p.row, p.column), p.monochrome) << p.row << "," << p.column;
    }
    c.session.monochrome_flag = 0;  // once monochrome, always monochrome
    screens::draw_conversion_screen(c.session);
    // In colour this cell is 0x13, so 0x00 shows that clearing the flag did not bring colour back
    // to the same session.
    EXPECT_EQ(c.attribute(5, 2), 0x00);
}

TEST(ResultsTable, TheEighteenthRowPushesTheFirstOutAtTheBottom) {
    Conversion c;
    screens::draw_conversion_screen(c.session);
    // The table has 17 lines, rows 5 to 21, and a new result goes in at row 5 while the older ones
    // move down. The eighteenth insertion is thus the first to lose a row.
    for (int zone = 1; zone <= 18; ++zone) {
        c.session.record.zone = zone;
        screens::insert_result_row(c.session);
    }
    for (int row = 5; row <= 21; ++row) {
        // Row r holds zone 23 - r: zone 18 on row 5, zone 2 on row 21, and zone 1 is gone. The
        // number is right-aligned in four columns, hence the padding that depends on its digits.
        EXPECT_EQ(c.row_text(row, 6, 4), (23 - row < 10 ? "   " : "  ") + std::to_string(23 - row))
            << row;
    }
    EXPECT_EQ(c.attribute(5, 6), 0x1E);
    EXPECT_EQ(c.attribute(5, 3), 0x13);   // the vacated line's fill, outside the row text
    EXPECT_EQ(c.attribute(21, 75), 0x13);
    // The byte is the lower left box corner in code page 437, since row_text returns raw cell
    // codes. It shows that the scrolling stops above the frame.
    EXPECT_EQ(c.row_text(22, 1, 1), "\xC8");  // the box below stays
    EXPECT_EQ(c.machine.read_cursor().row, 23);
    EXPECT_EQ(c.machine.read_cursor().column, 1);
}

TEST(ResultsTable, HemisphereLettersComeFromTheSignsBeforeTheyAreDropped) {
    struct Case {
        std::int32_t degrees;
        float minutes;
        char north, west;  // the letter for a latitude, and for a longitude
    };
    // A letter needs degrees other than zero and minutes that do not contradict their sign. So -5
    // with 0.0 gives S and E, while 0 with 30.0 and -10 with 30.0 leave the column blank. Positive
    // longitudes are west.
    const Case cases[] = {
        {45, 30.0f, 'N', 'W'},  {-45, -30.0f, 'S', 'E'}, {5, 0.0f, 'N', 'W'},
        {-5, 0.0f, 'S', 'E'},   {-5, -0.0f, 'S', 'E'},   {0, 30.0f, ' ', ' '},
        {0, -30.0f, ' ', ' '},  {0, 0.0f, ' ', ' '},     {-10, 30.0f, ' ', ' '},
        {10, -30.0f, ' ', ' '},
    };
    for (const Case& k : cases) {
        Conversion c;
        screens::draw_conversion_screen(c.session);
        screens::ConversionRecord& r = c.session.record;
        r.latitude_degrees = r.longitude_degrees = k.degrees;
        r.latitude_minutes = r.longitude_minutes = k.minutes;
        screens::insert_result_row(c.session);
        const std::string row = c.table_row(5);
        EXPECT_EQ(row[44], k.north) << k.degrees << " " << k.minutes;
        EXPECT_EQ(row[67], k.west) << k.degrees << " " << k.minutes;
        EXPECT_EQ(r.latitude_degrees, std::abs(k.degrees));
        EXPECT_EQ(r.longitude_degrees, std::abs(k.degrees));
        // -0.0 compares equal to 0.0, so an equality test would miss a sign left on the minutes;
        // signbit sees it.
        EXPECT_FALSE(std::signbit(r.latitude_minutes));
        EXPECT_FALSE(std::signbit(r.longitude_minutes));
        // Eleven columns: degrees in four, two blanks, minutes in five. Minutes of zero print as
        // .0 without a leading zero.
        EXPECT_EQ(row.substr(33, 11), (std::abs(k.degrees) < 10 ? "   " : "  ") +
                                          std::to_string(std::abs(k.degrees)) + "  " +
                                          (k.minutes == 0 ? "   .0" : " 30.0"));
    }
}

TEST(ResultsTable, GridValuesAreTruncatedAndOutOfRangeMetresShowAsAsterisks) {
    struct Case {
        float metres;
        const char* field;
    };
    // The field is nine characters wide. 999999936 is the largest float below 1e9 and just fits;
    // -1.0e9 is within 32 bits but needs eleven characters, so it becomes asterisks. Truncation
    // goes towards zero, which turns -0.5 into a plain 0.
    const Case cases[] = {
        {12.9f, "       12"},          {-0.5f, "        0"},        {-1234567.9f, " -1234567"},
        {999999936.0f, "999999936"},   {3.0e9f, "*********"},      {-3.0e9f, "*********"},
        {-1.0e9f, "*********"},        {std::numeric_limits<float>::quiet_NaN(), "*********"},
        {std::numeric_limits<float>::infinity(), "*********"},
    };
    for (const Case& k : cases) {
        Conversion c;
        screens::draw_conversion_screen(c.session);
        c.session.record.northing = k.metres;
        c.session.record.easting = k.metres;
        screens::insert_result_row(c.session);
        EXPECT_EQ(c.table_row(5).substr(7, 9), k.field) << k.metres;
        EXPECT_EQ(c.table_row(5).substr(17, 9), k.field) << k.metres;
    }
    // The two ends of what a 32-bit integer can take from a float: 2147483520 is the largest float
    // below 2^31, and -2^31 is itself a float.
    EXPECT_EQ(points::whole_metres(2147483520.0f), 2147483520);
    EXPECT_EQ(points::whole_metres(-2147483648.0f), std::numeric_limits<std::int32_t>::min());
}

// Worked examples of the conversions, as the row text under the headings.
TEST(Dialogues, EachModeConvertsItsWorkedExamplesIntoTableRows) {
    struct Case {
        int mode;
        const char* replies;
        const char* row;
    };
    // Southern latitudes give negative northings, and east longitudes are entered as negative
    // numbers. Longitude 75.5 W lies 104.5 degrees east of the 180th meridian; divided by 6 that
    // is 17.4, hence zone 18. Easting 500000 is the central meridian, 105 W for zone 13 and 3 E
    // for zone 31. Mode 3 takes a blank or a comma between degrees and minutes.
    const Case cases[] = {
        {2, "45.5\n75.5\n",
         "  18     5038400    460935         45   30.0N            75    30.0W"},
        {2, "-33.9\n-18.4\n",
         "  34    -3753918    259577         33   54.0S            18    24.0E"},
        {2, "0.5\n179\n",
         "   1       55295    277410          0   30.0            179      .0W"},
        {3, "45 30\n75,30\n",
         "  18     5038400    460935         45   30.0N            75    30.0W"},
        {3, "-33 -54\n-18 -24\n",
         "  34    -3753918    259577         33   54.0S            18    24.0E"},
        {1, "13\n4427547.5\n500000\n",
         "  13     4427547    500000         40     .0N           105      .0W"},
        {1, "18\n5038400.5\n460935.4375\n",
         "  18     5038400    460935         45   30.0N            75    30.0W"},
        {1, "31\n0\n500000\n",
         "  31           0    500000          0     .0              3      .0E"},
    };
    for (const Case& k : cases) {
        Conversion c;
        // Mode 3 reads two values for each reply, so its closing 999 needs a second number to
        // complete the read.
        c.run(k.mode, std::string(k.replies) + (k.mode == 3 ? "999 0\n" : "999\n"));
        EXPECT_EQ(c.table_row(5), k.row) << k.replies;
        EXPECT_TRUE(c.table_row_blank(6)) << k.replies;
        EXPECT_EQ(c.backend.bells(), 0) << k.replies;
        EXPECT_EQ(c.backend.input_left(), 0u) << k.replies;
    }
}

// Replies that are rejected (bell, first prompt again) or end the dialogue, told apart by
// what the following replies do: the case's replies end with the dialogue returning.
TEST(Dialogues, RangeChecksRingTheBellAndStartAgainAtTheFirstPrompt) {
    struct Case {
        int mode;
        const char* replies;
        int bells;
        int rows;  // table rows written
    };
    // The limits themselves pass: zones 0 and 61, latitudes of 90 and longitudes of 180 on either
    // side. A rejected longitude returns to the latitude, so 45 is given again before -181; with
    // 91, -91 and 181 that makes four bells.
    const Case cases[] = {
        {1, "999\n", 0, 0},
        {1, "998\n1000\n-1\n62\n999\n", 4, 0},
        {1, "0\n5000000\n400000\n61\n5000000\n600000\n999\n", 0, 2},
        {1, "13\n9997887\n999\n", 1, 0},  // back to the zone, so 999 ends
        {1, "13\n9997886.9\n999\n", 1, 0},  // stored as 9997887
        {1, "13\n9997886\n500000\n999\n", 0, 1},
        {1, "13\n-20000000\n999\n999\n", 0, 1},  // no lower bound; 999 as an easting
        {1, "13\n999\n1e30\n999\n", 0, 1},
        {2, "90\n0\n-90\n0\n999\n", 0, 2},
        {2, "90.5\n-90.5\n999.5\n999\n", 3, 0},
        {2, "45\n180\n45\n180.5\n45\n-200\n45\n999\n999\n", 2, 2},
        {3, "90 0\n180 0\n-90 0\n-180 0\n999 0\n", 0, 2},
        {3, "91 0\n-91 0\n45 0\n181 0\n45 0\n-181 0\n999 0\n", 4, 0},
        {3, "45 75\n-10 -75\n999 0\n", 0, 1},  // minutes have no test at all
        {3, "45 0\n999 0\n", 0, 0},        // 999 at the longitude prompt
        {3, "999\n\n30\n", 0, 0},          // the read waits for the minutes
        {3, "999/\n", 0, 0},               // the slash ends the read at once
    };
    for (const Case& k : cases) {
        Conversion c;
        c.run(k.mode, k.replies);
        EXPECT_EQ(c.backend.bells(), k.bells) << k.replies;
        // Nothing may be left over: a dialogue that ended too early would leave replies unread,
        // and one that ran on would meet the end of the input and not return.
        EXPECT_EQ(c.backend.input_left(), 0u) << k.replies;
        for (int row = 5; row < 5 + k.rows; ++row) {
            EXPECT_FALSE(c.table_row_blank(row)) << k.replies << " row " << row;
        }
        // Results fill the table from row 5 without gaps, so a blank line right after the expected
        // ones proves that no rejected reply produced a row.
        EXPECT_TRUE(c.table_row_blank(5 + k.rows)) << k.replies;
    }
}

TEST(Dialogues, AfterABellThePromptIsWrittenOverTheOldReply) {
    Conversion c;
    // With a terminal as input the replies come from typed keys, ended by a carriage return. When
    // the keys run out KeysExhausted leaves the dialogue, and the screen can be examined as it
    // stood at that prompt.
    c.backend.set_input_terminal(true);
    c.backend.type("13\r9997887\r");
    EXPECT_THROW(c.run(1, ""), platform::KeysExhausted);  // waiting at the zone prompt again
    EXPECT_EQ(c.backend.bells(), 1);
    EXPECT_EQ(c.row_text(23, 0, 50), "     Enter U.T.M. zone number                     ");
    EXPECT_EQ(c.attribute(23, 5), 0x02);
    EXPECT_EQ(c.attribute(23, 0), 0x07);  // never cleared: the line is cleared only after a conversion
    EXPECT_EQ(c.machine.read_cursor().row, 23);
    EXPECT_EQ(c.machine.read_cursor().column, 35);
}

TEST(Dialogues, ThePromptLineIsClearedAfterAConversion) {
    Conversion c;
    c.backend.set_input_terminal(true);
    c.backend.type("13\r4427547.5\r500000\r");
    EXPECT_THROW(c.run(1, ""), platform::KeysExhausted);
    EXPECT_EQ(c.row_text(23, 0, 50), "     Enter U.T.M. zone number                     ");
    // Blanks look alike in the row text, so the attribute tells the cases apart: 0x00 where the
    // line was cleared, 0x07 where it was not touched.
    EXPECT_EQ(c.attribute(23, 0), 0x00);
    EXPECT_EQ(c.attribute(23, 60), 0x00);
    EXPECT_EQ(c.table_row(5).substr(0, 4), "  13");
    EXPECT_EQ(c.backend.bells(), 0);
}

TEST(Dialogues, RepliesAreStoredBeforeTheyAreTestedAndNullValuesTestTheOldOnes) {
    Conversion c;
    c.session.record.zone = 17;
    // "/" leaves the zone at 17, which passes; the rejected northing stays in the record.
    c.run(1, "/\n1e7\n999\n");
    EXPECT_EQ(c.backend.bells(), 1);
    EXPECT_EQ(c.session.record.northing, 1e7f);

    Conversion d;
    d.session.record.latitude_degrees = 91;
    // The empty first value keeps the old degrees while 30 is stored as the minutes. The slash
    // after 999 then ends the read without replacing them, so 30 is still there afterwards.
    d.run(3, ",30\n999/\n");  // the degrees stay 91 and fail
    EXPECT_EQ(d.backend.bells(), 1);
    EXPECT_EQ(d.session.record.latitude_minutes, 30.0f);
}

TEST(Dialogues, TheMonochromeFlagTurnsThePromptsAndRowsGrey) {
    Conversion c;
    // Has to be set before run, which draws the screen and so settles the colours for the session.
    c.session.monochrome_flag = 1;
    c.run(2, "45.5\n75.5\n999\n");
    EXPECT_EQ(c.attribute(23, 5), 0x07);
    EXPECT_EQ(c.attribute(5, 6), 0x07);
    EXPECT_EQ(c.attribute(5, 3), 0x00);
    EXPECT_EQ(c.attribute(6, 6), 0x00);
}

TEST(Dialogues, AnUnreadableReplyEndsTheRunWithTheReportAndStatus1) {
    Conversion c;
    // The zone is read as an integer, so the decimal point in 12.5 is an error that ends the
    // program, not a range failure with a bell.
    EXPECT_THROW(c.run(1, "12.5\n"), platform::Exited);
    EXPECT_EQ(c.backend.exit_status(), 1);
    // The first 35 characters reach up to the dash before the message; its wording is left open
    // here.
    EXPECT_EQ(c.backend.error_output().substr(0, 35), "\nrun-time error F6101: READ(CON)\n- ");
}

TEST(RunLoop, GoesFromTheMenuToEachConversionAndBackWithAnEmptyTable) {
    testing_support::HeadlessMachine h;
    // Replies and menu keys are queued separately. The first F2 takes three lines, the second F2
    // takes the last 999, and F1 finds no input left.
    h.backend.feed_input("45.5\n75.5\n999\n999\n");
    h.backend.press(keys::function_key(2));
    h.backend.press(keys::function_key(2));
    h.backend.press(keys::function_key(1));
    EXPECT_THROW(screens::run_menu_loop(h.machine), platform::Exited);  // input ends in F1
    EXPECT_EQ(h.backend.error_output().substr(0, 33), "\nrun-time error F6501: READ(CON)\n");
    // The second F2 screen began empty and ended on 999; F1's screen is empty too.
    EXPECT_EQ(h.row_text(5, 3, 73), std::string(73, ' '));
    EXPECT_EQ(h.row_text(23, 5, 24), "Enter U.T.M. zone number");
}

}  // namespace
