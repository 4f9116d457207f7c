// Numbers as the batch filter writes them.
#pragma once

#include <cstdint>
#include <string>

namespace batch {

// The shortest decimal text that reads back to the same 32-bit float, without an
// exponent from 1e-5 to 1e10: "45.5", "500000", "1e+30", "-0"; "nan", "inf" and "-inf"
// for the values that are not numbers.
void append_float(std::string& out, float value);

void append_integer(std::string& out, std::int64_t value);

}  // namespace batch
