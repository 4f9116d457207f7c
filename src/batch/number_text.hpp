// Numbers as the batch filter writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace batch {

// The shortest decimal text that reads back to the same 32-bit float, without an
// exponent from 1e-5 to 1e10: "45.5", "500000", "1e+30", "-0"; "nan", "inf" and "-inf"
// for the values that are not numbers.
void append_float(std::string& out, float value);

void append_integer(std::string& out, std::int64_t value);

// The same texts written at `at`, returning their end: room for the longest of them
// before `end` is the caller's, so that a record is made without a string.
inline constexpr std::size_t float_text_room = 64;    // more than twice the longest, 16 characters
inline constexpr std::size_t integer_text_room = 24;  // 20 digits and a sign
char* put_float(char* at, char* end, float value);
char* put_integer(char* at, char* end, std::int64_t value);

}  // namespace batch
