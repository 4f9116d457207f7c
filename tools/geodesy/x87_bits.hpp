#pragma once
// The portable extended type and the x87's long double, pattern for pattern: the two
// are the same 80-bit format, so comparing them is comparing these bits.

#include <cstdint>
#include <cstring>

#include "geodesy/soft_extended.hpp"

namespace geodesy_x87 {

inline long double to_x87(mapconv::geodesy::SoftExtended x) {
  long double v;
  std::memset(&v, 0, sizeof v);
  const std::uint64_t m = x.significand();
  const std::uint16_t se = x.sign_exponent();
  std::memcpy(&v, &m, 8);
  std::memcpy(reinterpret_cast<char*>(&v) + 8, &se, 2);
  asm volatile("" : "+m"(v));  // no folding: the hardware must compute with it
  return v;
}

inline mapconv::geodesy::SoftExtended from_x87(long double v) {
  std::uint64_t m;
  std::uint16_t se;
  std::memcpy(&m, &v, 8);
  std::memcpy(&se, reinterpret_cast<const char*>(&v) + 8, 2);
  return mapconv::geodesy::SoftExtended::from_bits(se, m);
}

}  // namespace geodesy_x87
