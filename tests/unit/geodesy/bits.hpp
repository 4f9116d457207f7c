#pragma once
// Expected values are compared as 32-bit patterns, sign of zero included.

#include <bit>
#include <cstdint>
#include <stdexcept>

namespace geodesy_test {

// A tabulated decimal that must be exactly a 32-bit float; a typo that is not one
// fails to compile instead of being rounded to some neighbour.
consteval float exact(double v) {
  if (static_cast<double>(static_cast<float>(v)) != v) throw std::logic_error("not a 32-bit value");
  return static_cast<float>(v);
}

inline std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

}  // namespace geodesy_test
