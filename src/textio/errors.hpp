// The run-time errors of number entry: their numbers, their messages, and the report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace textio {

// The number that the report shows after the letter F; none while a reading goes well.
enum class Error : std::uint16_t {
    none = 0,
    integer_overflow = 6100,   // integer magnitude above 2147483647
    integer_leftover = 6101,   // character left over in an integer
    real_point = 6102,         // second decimal point before any digit
    real_leftover = 6103,      // character left over, bare exponent, or too long
    real_range = 6104,         // beyond the range of a 32-bit float
    radix_sign = 6302,         // further number sign under a radix other than 10
    radix_range = 6303,        // radix outside 2..36
    line_too_long = 6407,      // keyboard line longer than the line buffer
    input_failure = 6500,      // the system failed to read standard input
    end_of_input = 6501,
    repeat_below_one = 6502,
    repeat_twice = 6503,       // second repeat count before a value
    quoted_value = 6504,       // quoted or parenthesised value where a number is expected
};

// The explanatory message of an error: one short line, no line break; empty for none.
std::string_view error_message(Error error);

// The letter F and the four digits of the error's number: "F6103".
std::string error_code(Error error);

// The run-time error report as written to standard error:
// "\nrun-time error Fnnnn: READ(CON)\n- message\n", without "- " when message is empty.
std::string run_time_error_report(Error error, std::string_view message);

// The same with the error's own message.
std::string run_time_error_report(Error error);

}  // namespace textio
