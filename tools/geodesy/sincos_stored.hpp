#pragma once
// Where the portable sine and cosine may differ from x86-64's sinl and cosl: for one
// float latitude, the six values the geodesy takes (sin r and cos r, stored at once,
// and sin 2r, 4r, 6r, 8r in the meridian arc), compared as the stored values show them.
// Shared by the sweep that writes the table and by the tests. x86-64 only.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "geodesy/constants.hpp"
#include "geodesy/soft_extended.hpp"

namespace sincos_stored {

inline long double to_long_double(mapconv::geodesy::SoftExtended v) {
  long double x = 0;
  const std::uint64_t m = v.significand();
  const std::uint16_t se = v.sign_exponent();
  std::memcpy(&x, &m, 8);
  std::memcpy(reinterpret_cast<char*>(&x) + 8, &se, 2);
  return x;
}

inline mapconv::geodesy::SoftExtended to_soft(long double x) {
  std::uint64_t m;
  std::uint16_t se;
  std::memcpy(&m, &x, 8);
  std::memcpy(&se, reinterpret_cast<char*>(&x) + 8, 2);
  return mapconv::geodesy::SoftExtended::from_bits(se, m);
}

// The library's functions, the argument hidden from the compiler: it would fold
// sinl(-x) into -sinl(x), cosl(-x) into cosl(x) and constant arguments into its own
// correctly rounded values, and never ask the library.
inline long double library_sine(long double x) {
  volatile long double v = x;
  return sinl(v);
}
inline long double library_cosine(long double x) {
  volatile long double v = x;
  return cosl(v);
}

inline std::uint32_t float_bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

inline bool same_bits(long double a, long double b) {
  const mapconv::geodesy::SoftExtended x = to_soft(a), y = to_soft(b);
  return x.sign_exponent() == y.sign_exponent() && x.significand() == y.significand();
}

// The stored S and M of the meridian arc, as projection.cpp forms them.
inline float arc_s(float latitude, long double sin_2r, long double sin_4r) {
  using namespace mapconv::geodesy::constants;
  return static_cast<float>(static_cast<long double>(latitude) * arc_per_degree - sin_2r * arc_sin_2r +
                            sin_4r * arc_sin_4r);
}
inline float arc_m(float s, long double sin_6r, long double sin_8r) {
  using namespace mapconv::geodesy::constants;
  return static_cast<float>((static_cast<long double>(s) - sin_6r * arc_sin_6r + sin_8r * arc_sin_8r) *
                            scale_factor);
}

// The slots of one latitude: sin r, cos r, sin 2r, sin 4r, sin 6r, sin 8r.
enum Slot { sin_r, cos_r, sin_2r, sin_4r, sin_6r, sin_8r, slots };
constexpr int multiple[slots] = {1, 1, 2, 4, 6, 8};

struct Value {
  long double value;
  bool decided;
};

// An argument whose library result must come from the table, and why.
struct Entry {
  bool cosine;
  long double argument;
  long double library;
  enum Reason : std::uint8_t { stored = 1, arc = 2, undecided = 4 } reason;
};

struct Outcome {
  long double argument[slots];
  bool differs[slots] = {};    // the 64-bit results differ
  bool undecided[slots] = {};  // the evaluation could not tell its rounding
  bool stored_differs[2] = {}; // float(sin r), float(cos r)
  bool arc_differs = false;    // S or M, for some mix of the two evaluations
  std::vector<Entry> entries;
};

// Ours: callables long double -> Value, the evaluation under test.
template <class Sine, class Cosine>
Outcome check_latitude(float latitude, Sine ours_sine, Cosine ours_cosine) {
  Outcome o;
  const float r = latitude * mapconv::geodesy::constants::degrees_to_radians;
  long double library[slots], ours[slots];
  for (int k = 0; k < slots; ++k) {
    const long double x = multiple[k] * static_cast<long double>(r);
    o.argument[k] = x;
    const Value v = k == cos_r ? ours_cosine(x) : ours_sine(x);
    library[k] = k == cos_r ? library_cosine(x) : library_sine(x);
    ours[k] = v.value;
    o.differs[k] = !same_bits(library[k], ours[k]);
    o.undecided[k] = !v.decided;
  }
  const auto add = [&](int k, Entry::Reason why) {
    o.entries.push_back({k == cos_r, o.argument[k], library[k], why});
  };
  for (int k : {sin_r, cos_r}) {
    if (o.differs[k] && float_bits(static_cast<float>(library[k])) != float_bits(static_cast<float>(ours[k]))) {
      o.stored_differs[k] = true;
      add(k, Entry::stored);
    }
  }
  // The table will hold some of the differing arc terms and not others: every mix of
  // the two evaluations must store what the library's values store, or all go in.
  unsigned differing = 0;
  for (int k = sin_2r; k < slots; ++k)
    if (o.differs[k]) differing |= 1u << k;
  if (differing != 0) {
    const float s_library = arc_s(latitude, library[sin_2r], library[sin_4r]);
    const float m_library = arc_m(s_library, library[sin_6r], library[sin_8r]);
    for (unsigned mix = differing; mix != 0 && !o.arc_differs; mix = (mix - 1) & differing) {
      long double v[slots];
      for (int k = 0; k < slots; ++k) v[k] = (mix >> k) & 1 ? ours[k] : library[k];
      const float s = arc_s(latitude, v[sin_2r], v[sin_4r]);
      const float m = arc_m(s, v[sin_6r], v[sin_8r]);
      o.arc_differs = float_bits(s) != float_bits(s_library) || float_bits(m) != float_bits(m_library);
    }
    if (o.arc_differs)
      for (int k = sin_2r; k < slots; ++k)
        if (o.differs[k]) add(k, Entry::arc);
  }
  for (int k = 0; k < slots; ++k)
    if (o.undecided[k]) add(k, Entry::undecided);
  return o;
}

}  // namespace sincos_stored
