// Free-form readings on the headless machine: from a redirected file and from the keyboard.
#include "textio/machine_reader.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/keys.hpp"
#include "support/headless_machine.hpp"
#include "textio/errors.hpp"

namespace {

using textio::Error;

constexpr std::int32_t integer_sentinel = -777;
constexpr float real_sentinel = -1.25f;

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A machine and the run's reader, with standard input redirected from a file or typed.
class Session {
public:
    static std::unique_ptr<Session> file(std::string_view bytes) {
        auto s = std::make_unique<Session>();
        s->m.backend.feed_input(bytes);
        return s;
    }
    static std::unique_ptr<Session> keyboard(std::string_view typed) {
        auto s = std::make_unique<Session>();
        s->m.backend.set_input_terminal(true);
        s->m.backend.type(typed);
        return s;
    }

    // Runs one reading: the error it ended the run with, or none when it returned. An end
    // of the run must be status 1 with exactly that error's report, written once.
    Error outcome(const std::function<void()>& reading) {
        const std::size_t before = m.backend.error_output().size();
        try {
            reading();
        } catch (const platform::Exited& exited) {
            EXPECT_EQ(exited.status, 1);
            const std::string report = m.backend.error_output().substr(before);
            const std::size_t f = report.find(" F");
            if (f == std::string::npos || report.size() < f + 6) {
                ADD_FAILURE() << "no error number in \"" << report << '"';
                return Error::none;
            }
            const auto error = static_cast<Error>(std::stoi(report.substr(f + 2, 4)));
            EXPECT_EQ(report, textio::run_time_error_report(error));
            return error;
        }
        EXPECT_EQ(m.backend.error_output().size(), before) << "a report, yet the reading returned";
        return Error::none;
    }
    Error read(std::int32_t& integer) {
        return outcome([&] { reader.read_values({integer}); });
    }
    Error read(float& real) {
        return outcome([&] { reader.read_values({real}); });
    }
    Error read(std::int32_t& degrees, float& minutes) {
        return outcome([&] { reader.read_values({degrees, minutes}); });
    }

    testing_support::HeadlessMachine m;
    textio::MachineReader reader{m.machine};
};

struct OneCase {
    std::string input;  // the redirected file
    std::int32_t integer;
    float real;
    Error integer_error;
    Error real_error;
};

// One target of either kind: separators, empty values, repeat counts, quotes, line ends.
TEST(ReadValues, OneTargetFromAFile) {
    const OneCase cases[] = {
        // input            integer           real           integer error            real error
        {"17\n",            17,               17.0f,         Error::none,             Error::none},
        {"17\r\n",          17,               17.0f,         Error::none,             Error::none},
        {"17",              17,               17.0f,         Error::none,             Error::none},  // no line end
        {"  \t-3\n",        -3,               -3.0f,         Error::none,             Error::none},
        {"\n\n \t \n17\n",  17,               17.0f,         Error::none,             Error::none},  // empty lines wait
        {"5 6\n",           5,                5.0f,          Error::none,             Error::none},
        {"5,6\n",           5,                5.0f,          Error::none,             Error::none},
        {"5/\n",            5,                5.0f,          Error::none,             Error::none},
        {",\n",             integer_sentinel, real_sentinel, Error::none,             Error::none},
        {" ,5\n",           integer_sentinel, real_sentinel, Error::none,             Error::none},
        {"/\n",             integer_sentinel, real_sentinel, Error::none,             Error::none},
        {"''\n",            integer_sentinel, real_sentinel, Error::none,             Error::none},  // empty quoted value
        {"()\n",            integer_sentinel, real_sentinel, Error::none,             Error::none},
        {"2*7\n",           7,                7.0f,          Error::none,             Error::none},
        {"1*7\n",           7,                7.0f,          Error::none,             Error::none},
        {"2*\n",            integer_sentinel, real_sentinel, Error::none,             Error::none},
        {"-\n",             0,                0.0f,          Error::none,             Error::none},
        {"12.5\n",          0,                12.5f,         Error::integer_leftover, Error::none},
        {"1e3\n",           0,                1000.0f,       Error::integer_leftover, Error::none},
        {"16#ff\n",         255,              0,             Error::none,             Error::real_leftover},
        {"abc\n",           0,                0,             Error::integer_leftover, Error::real_leftover},
        {"1e39\n",          0,                0,             Error::integer_leftover, Error::real_range},
        {"'5'\n",           0,                0,             Error::quoted_value,     Error::quoted_value},
        {"'it''s'\n",       0,                0,             Error::quoted_value,     Error::quoted_value},
        {"'5\n6'\n",        0,                0,             Error::quoted_value,     Error::quoted_value},  // over two lines
        {"'5\n",            0,                0,             Error::end_of_input,     Error::end_of_input},  // never closed
        {"(5)\n",           0,                0,             Error::quoted_value,     Error::quoted_value},
        {"( 5, 6 )\n",      0,                0,             Error::quoted_value,     Error::quoted_value},
        {"*7\n",            0,                0,             Error::repeat_below_one, Error::repeat_below_one},
        {"0*7\n",           0,                0,             Error::repeat_below_one, Error::repeat_below_one},
        {"2*3*4\n",         0,                0,             Error::repeat_twice,     Error::repeat_twice},
        {"1.5*7\n",         0,                0,             Error::integer_leftover, Error::integer_leftover},
        {"",                0,                0,             Error::end_of_input,     Error::end_of_input},
        {"\n \n",           0,                0,             Error::end_of_input,     Error::end_of_input},
        {"\x1a",            0,                0,             Error::end_of_input,     Error::end_of_input},
        {"\x1a\r\n",        0,                0,             Error::end_of_input,     Error::end_of_input},
        {"5\x1a\r\n",       0,                0,             Error::end_of_input,     Error::end_of_input},
        {"5\x1a",           5,                5.0f,          Error::none,             Error::none},  // Ctrl-Z ends the file
        // A value that straddles two reads of the 132-byte buffer.
        {std::string(130, ' ') + "12345\n", 12345, 12345.0f, Error::none, Error::none},
        // Past the 256 characters of the value text nothing can be read.
        {std::string(300, '0') + "5\n", 0, 0, Error::integer_leftover, Error::real_leftover},
        {std::string(250, '0') + "5\n", 5, 0, Error::none, Error::real_leftover},
    };
    for (const OneCase& c : cases) {
        const std::string shown = "input \"" + c.input.substr(0, 40) + "\"";
        {
            auto s = Session::file(c.input);
            std::int32_t integer = integer_sentinel;
            EXPECT_EQ(s->read(integer), c.integer_error) << shown;
            if (c.integer_error == Error::none) {
                EXPECT_EQ(integer, c.integer) << shown;
            }
        }
        {
            auto s = Session::file(c.input);
            float real = real_sentinel;
            EXPECT_EQ(s->read(real), c.real_error) << shown;
            if (c.real_error == Error::none) {
                EXPECT_EQ(bits(real), bits(c.real)) << shown;
            }
        }
    }
}

struct PairCase {
    const char* input;
    std::int32_t degrees;
    float minutes;
    Error error;
};

// The degree-and-minute reading: whole degrees, then minutes.
TEST(ReadValues, DegreesAndMinutesFromAFile) {
    const PairCase cases[] = {
        // input                 degrees           minutes        error
        {"45 30.5\n",            45,               30.5f,         Error::none},
        {"45,30.5\n",            45,               30.5f,         Error::none},
        {"45 , 30.5\n",          45,               30.5f,         Error::none},
        {"45\t30.5\n",           45,               30.5f,         Error::none},
        {"45\n30.5\n",           45,               30.5f,         Error::none},  // spread over two lines
        {"45\r\n\r\n30.5\r\n",   45,               30.5f,         Error::none},
        {"45 30.5 99\n",         45,               30.5f,         Error::none},
        {"-5 -30\n",             -5,               -30.0f,        Error::none},
        {"45,,\n",               45,               real_sentinel, Error::none},
        {"45/\n",                45,               real_sentinel, Error::none},
        {"45 /\n",               45,               real_sentinel, Error::none},
        {"45 , , 30.5\n",        45,               real_sentinel, Error::none},
        {",30.5\n",              integer_sentinel, 30.5f,         Error::none},
        {"/\n",                  integer_sentinel, real_sentinel, Error::none},
        {"2*7\n",                7,                7.0f,          Error::none},
        {"2*7 8\n",              7,                7.0f,          Error::none},
        {"2*\n",                 integer_sentinel, real_sentinel, Error::none},
        {"2* 30\n",              integer_sentinel, real_sentinel, Error::none},
        {"2*/\n",                integer_sentinel, real_sentinel, Error::none},
        {"45 2*7\n",             45,               7.0f,          Error::none},
        {"2*7.5\n",              0,                0,             Error::integer_leftover},
        {"*7\n",                 0,                0,             Error::repeat_below_one},
        {"2*3*4\n",              0,                0,             Error::repeat_twice},
        {"45 '30'\n",            0,                0,             Error::quoted_value},
        {"45 3e\n",              0,                0,             Error::real_leftover},
        {"45\n",                 0,                0,             Error::end_of_input},
        {"45\n\x1a\r\n",         0,                0,             Error::end_of_input},
    };
    for (const PairCase& c : cases) {
        auto s = Session::file(c.input);
        std::int32_t degrees = integer_sentinel;
        float minutes = real_sentinel;
        EXPECT_EQ(s->read(degrees, minutes), c.error) << '"' << c.input << '"';
        if (c.error == Error::none) {
            EXPECT_EQ(degrees, c.degrees) << '"' << c.input << '"';
            EXPECT_EQ(bits(minutes), bits(c.minutes)) << '"' << c.input << '"';
        }
    }
}

// Each reading starts on a fresh line: what is left of the last one goes, and no more.
TEST(ReadValues, EachReadingStartsOnTheNextLine) {
    for (const std::string_view end : {"\n", "\r\n"}) {
        const std::string file = "5 6" + std::string(end) + "7" + std::string(end) +
                                 "8 9/" + std::string(end) + "10" + std::string(end);
        auto s = Session::file(file);
        std::int32_t first = 0, second = 0, third = 0, fourth = 0;
        EXPECT_EQ(s->read(first), Error::none);
        EXPECT_EQ(s->read(second), Error::none);
        EXPECT_EQ(s->read(third), Error::none);
        EXPECT_EQ(s->read(fourth), Error::none);
        EXPECT_EQ(first, 5);
        EXPECT_EQ(second, 7);
        EXPECT_EQ(third, 8);
        EXPECT_EQ(fourth, 10);
        std::int32_t beyond = integer_sentinel;
        EXPECT_EQ(s->read(beyond), Error::end_of_input);
    }
}

// An empty line before the reply once left the line-end flag set, so the reply's extra
// values stayed behind for the next prompt.
TEST(ReadValues, ExtrasAfterAnEmptyLineAreStillDiscarded) {
    auto s = Session::file("\n5 6\n7\n");
    std::int32_t first = 0, second = 0;
    EXPECT_EQ(s->read(first), Error::none);
    EXPECT_EQ(s->read(second), Error::none);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 7);
}

// An empty quoted value ended by the line feed itself: the line is over, and discarding
// "the rest" of it must not eat the next line.
TEST(ReadValues, EmptyQuotedValueAtLineEndKeepsTheNextLine) {
    auto s = Session::file("''\n7\n");
    std::int32_t first = integer_sentinel, second = 0;
    EXPECT_EQ(s->read(first), Error::none);
    EXPECT_EQ(s->read(second), Error::none);
    EXPECT_EQ(first, integer_sentinel);
    EXPECT_EQ(second, 7);
}

TEST(ReadValues, LastLineWithoutLineEndCountsThenTheInputEnds) {
    auto s = Session::file("45.5\n75.5 1");
    float latitude = 0, longitude = 0, next = real_sentinel;
    EXPECT_EQ(s->read(latitude), Error::none);
    EXPECT_EQ(s->read(longitude), Error::none);
    EXPECT_EQ(latitude, 45.5f);
    EXPECT_EQ(longitude, 75.5f);
    EXPECT_EQ(s->read(next), Error::end_of_input);
    EXPECT_EQ(next, real_sentinel);
}

// Where a front end beyond the screens says a point or an error came from: the line of
// the last character taken, and whether an end of the input came before any value.
TEST(ReadValues, LineNumberAndWhetherAnythingWasRead) {
    auto s = Session::file("5\n\n \t\n7 8\r\n9");
    const std::size_t lines[] = {1, 4, 5};
    for (const std::size_t line : lines) {
        std::int32_t zone = integer_sentinel;
        EXPECT_EQ(s->read(zone), Error::none);
        EXPECT_EQ(s->reader.line_number(), line);
        EXPECT_FALSE(s->reader.nothing_read());
    }
    std::int32_t beyond = integer_sentinel;
    EXPECT_EQ(s->read(beyond), Error::end_of_input);
    EXPECT_TRUE(s->reader.nothing_read());

    auto t = Session::file("\n45\n \n");
    std::int32_t degrees = 0;
    float minutes = 0;
    EXPECT_EQ(t->read(degrees, minutes), Error::end_of_input);  // the minutes never came
    EXPECT_FALSE(t->reader.nothing_read());
    EXPECT_EQ(t->reader.line_number(), 3u);

    auto k = Session::keyboard("5 6\r7\r");
    std::int32_t first = 0;
    EXPECT_EQ(k->read(first), Error::none);
    EXPECT_EQ(k->read(first), Error::none);
    EXPECT_EQ(k->reader.line_number(), 2u);
}

TEST(ReadValues, ReadFailureIsF6500) {
    auto s = Session::file("17\n");
    s->m.backend.set_input_failure(true);
    std::int32_t zone = integer_sentinel;
    EXPECT_EQ(s->read(zone), Error::input_failure);
    EXPECT_EQ(zone, integer_sentinel);
}

// The report's exact bytes on standard error, and the status through the machine.
TEST(ReadValues, ErrorReportAndExitStatus) {
    auto s = Session::file("12.5\n");
    std::int32_t zone = integer_sentinel;
    EXPECT_THROW(s->reader.read_values({zone}), platform::Exited);
    EXPECT_EQ(s->m.backend.error_output(),
              "\nrun-time error F6101: READ(CON)\n- invalid character in integer\n");
    EXPECT_EQ(s->m.backend.exit_status(), 1);
    EXPECT_EQ(zone, integer_sentinel);

    auto t = Session::file("");
    float latitude = 0;
    EXPECT_THROW(t->reader.read_values({latitude}), platform::Exited);
    EXPECT_EQ(t->m.backend.error_output(), "\nrun-time error F6501: READ(CON)\n- end of input\n");
    EXPECT_EQ(t->m.backend.exit_status(), 1);
}

// ---- from the keyboard: the machine's line editor serves one line per read ----

TEST(ReadValues, TypedReplyIsEchoedAtTheCursor) {
    auto s = Session::keyboard("45 30.5\r");
    s->m.machine.set_cursor_position(23, 43);
    std::int32_t degrees = integer_sentinel;
    float minutes = real_sentinel;
    EXPECT_EQ(s->read(degrees, minutes), Error::none);
    EXPECT_EQ(degrees, 45);
    EXPECT_EQ(minutes, 30.5f);
    EXPECT_EQ(s->m.row_text(23, 43, 8), "45 30.5 ");
}

TEST(ReadValues, TypedReplyOverTwoLinesGoesOnWhereEnterLeftTheCursor) {
    auto s = Session::keyboard("45\r30.5\r");
    s->m.machine.set_cursor_position(23, 43);
    std::int32_t degrees = integer_sentinel;
    float minutes = real_sentinel;
    EXPECT_EQ(s->read(degrees, minutes), Error::none);
    EXPECT_EQ(degrees, 45);
    EXPECT_EQ(minutes, 30.5f);
    // The first Enter took the cursor to the bottom row, where the second line was echoed;
    // the second Enter left the screen where it was.
    EXPECT_EQ(s->m.row_text(23, 43, 3), "45 ");
    EXPECT_EQ(s->m.row_text(24, 0, 5), "30.5 ");
}

TEST(ReadValues, TypedLinesOneReadingEach) {
    auto s = Session::keyboard("5 6\r\r7\r");
    std::int32_t first = 0, second = 0;
    EXPECT_EQ(s->read(first), Error::none);
    EXPECT_EQ(s->read(second), Error::none);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 7);
    EXPECT_EQ(s->m.backend.keys_left(), 0u);
}

TEST(ReadValues, TypedEndsOfInput) {
    struct KeyCase {
        std::string typed;
        Error error;
    };
    const KeyCase cases[] = {
        {"\x1a\r", Error::end_of_input},   // Ctrl-Z, Enter
        {"5\x1a\r", Error::end_of_input},  // a value, then Ctrl-Z, Enter
        {"\x04", Error::end_of_input},     // Ctrl-D on an empty line
        {"5\x1a" "6\r", Error::integer_leftover},  // Ctrl-Z inside the line is a character
        // The longest line the console takes, 130 characters and CR LF, is not too long.
        {std::string(128, ' ') + "17\r", Error::none},
    };
    for (const KeyCase& c : cases) {
        auto s = Session::keyboard(c.typed);
        std::int32_t zone = integer_sentinel;
        EXPECT_EQ(s->read(zone), c.error) << '"' << c.typed.substr(0, 20) << '"';
        if (c.error == Error::none) {
            EXPECT_EQ(zone, 17);
        }
    }
}

TEST(ReadValues, TypedQuotedValueFailsOnceClosed) {
    auto s = Session::keyboard("'5\r6'\r");
    float real = real_sentinel;
    EXPECT_EQ(s->read(real), Error::quoted_value);
    EXPECT_EQ(s->m.backend.keys_left(), 0u);
}

}  // namespace
