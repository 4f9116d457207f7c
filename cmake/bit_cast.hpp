// Included first in every C++ unit of a WebAssembly build: the libc++ 13 of Debian's
// emscripten 3.1.6 has no std::bit_cast, which the geodesy's constants and bit tests use.
// Its compiler has the builtin that later libc++ defines it with.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <bit>
#include <type_traits>

namespace std {
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
