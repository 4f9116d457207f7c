/*
 * Turns an error into the text of its report: a linear search of one constant table gives the
 * message, arithmetic on the enumerator's value gives the code. The one-argument report looks the
 * message up and hands it to the two-argument one, which joins code, unit name and message.
 * Nothing here writes output or changes shared state.
 */
#include "textio/errors.hpp"

#include <array>

namespace textio {
namespace {

struct ErrorEntry {
    Error error;
    std::string_view message;
};

// Every error that a reading can end with; the report looks its message up here.
constexpr std::array<ErrorEntry, 13> error_table{{
    // error                     message
    {Error::integer_overflow,  "integer magnitude above 2147483647"},
    {Error::integer_leftover,  "invalid character in integer"},
    {Error::real_point,        "second decimal point before any digit"},
    {Error::real_leftover,     "invalid character, missing exponent or too long in real"},
    {Error::real_range,        "real value beyond the range of a 32-bit float"},
    {Error::radix_sign,        "number sign in an integer of radix other than 10"},
    {Error::radix_range,       "radix not between 2 and 36"},
    {Error::line_too_long,     "input line longer than 132 characters"},
    {Error::input_failure,     "standard input could not be read"},
    {Error::end_of_input,      "end of input"},
    {Error::repeat_below_one,  "repeat count below 1"},
    {Error::repeat_twice,      "second repeat count before a value"},
    {Error::quoted_value,      "quoted or parenthesised value where a number is expected"},
}};

// The unit that every reading of the program names.
constexpr std::string_view unit_name = "CON";

}  // namespace

std::string_view error_message(Error error) {
    for (const ErrorEntry& entry : error_table) {
        if (entry.error == error) return entry.message;
    }
    // Reached for Error::none, which has no entry; the views returned above refer to string
    // literals, so they stay valid.
    return {};
}

std::string error_code(Error error) {
    const auto number = static_cast<unsigned>(error);
    std::string code = "F";
    // From the thousands down, zeros kept: 6103 gives 6, 61 % 10 = 1, 610 % 10 = 0, then 3. A
    // fifth digit would be dropped.
    for (unsigned scale = 1000; scale > 0; scale /= 10) {
        code += static_cast<char>('0' + number / scale % 10);
    }
    return code;
}

std::string run_time_error_report(Error error, std::string_view message) {
    std::string report = "\nrun-time error ";
    report += error_code(error);
    report += ": READ(";
    report += unit_name;
    report += ")\n";
    if (!message.empty()) {
        report += "- ";
        report += message;
    }
    // Added without a message too, so the report then ends in an empty line.
    report += '\n';
    return report;
}

std::string run_time_error_report(Error error) {
    return run_time_error_report(error, error_message(error));
}

}  // namespace textio
