// Turns the value text of one reply into the number of its target's kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/errors.hpp"

namespace textio {

// A converted number, or the error that ends the run (value then unspecified).
template <typename Number>
struct Converted {
    Number value{};
    Error error = Error::none;
};

// Signed decimal digits, or "radix#digits" with radix 2..36 ("#ff" is radix 16);
// a lone sign is 0. Errors F6100, F6101, F6302, F6303.
Converted<std::int32_t> integer_from_text(std::string_view text);

// Sign, mantissa, optional exponent (E/D letter, or a bare sign); a mantissa without
// any digit is +0 whatever its sign. The first 18
// significant digits scaled in extended precision, then rounded to a double and to the
// nearest float, denormals and zero below the range. Errors F6102, F6103, F6104.
Converted<float> real_from_text(std::string_view text);

// The same reading with every scaling in extended precision, never through the double
// shortcut that real_from_text takes where it gives the same float: the definition.
Converted<float> real_from_text_extended(std::string_view text);

// real_from_text_extended in the portable extended type: the same floats on every
// machine (where the x87 exists, a second evaluation to compare with).
Converted<float> real_from_text_portable(std::string_view text);

// The float that real_from_text stores for a plain decimal text: a sign, then at least
// one and at most 18 digits with at most one point among them, given as the digits read
// as one integer and the power of ten of the last one (minus the digits after the point).
// For a reader that has taken the digits apart already, in the same pass as the text.
Converted<float> real_from_digits(bool negative, std::uint64_t digits, int scale);

// Characters that a reading keeps of one value.
inline constexpr std::size_t value_capacity = 256;

// A value as a reading collected it: the characters kept and how many there were. One
// longer than value_capacity cannot be read: F6101 for an integer, F6103 for a real.
Converted<std::int32_t> integer_from_value(std::string_view kept, std::size_t length);
Converted<float> real_from_value(std::string_view kept, std::size_t length);

}  // namespace textio
