// The portable extended type against the x87 it stands in for, bit for bit: random
// operands over the whole format, a table of edge operands run through every operation
// in every pairing, constructed ties, and a few patterns pinned without the hardware.
// Built three ways: as shipped, on the 64x64 fallback without __int128, and with ties
// rounded away from zero, where the harness has to see the fault.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "geodesy/sample_points.hpp"
#include "geodesy/soft_extended.hpp"
#include "geodesy/soft_math.hpp"
#include "geodesy/x87_bits.hpp"

#if (defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64
#define HAVE_X87_REFERENCE 1
#else
#define HAVE_X87_REFERENCE 0
#endif

namespace {

using mapconv::geodesy::SoftExtended;

// The random and tie comparisons need the x87 as reference; elsewhere the tables alone run.
#if defined(__SANITIZE_ADDRESS__)
[[maybe_unused]] constexpr int random_cases = 100'000;
#elif defined(MAPCONV_SOFT_EXTENDED_NO_INT128)
[[maybe_unused]] constexpr int random_cases = 1'000'000;
#else
[[maybe_unused]] constexpr int random_cases = 3'000'000;
#endif

SoftExtended pattern(std::uint16_t se, std::uint64_t m) { return SoftExtended::from_bits(se, m); }

[[maybe_unused]] bool same(SoftExtended a, SoftExtended b) {
  return a.sign_exponent() == b.sign_exponent() && a.significand() == b.significand();
}

[[maybe_unused]] std::string hex(SoftExtended x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x:%016llx", x.sign_exponent(), static_cast<unsigned long long>(x.significand()));
  return text;
}

struct Random {
  std::uint64_t state;
  std::uint64_t next() {  // splitmix64
    const std::uint64_t z = geodesy_sample::mix(state);
    state += 0x9E3779B97F4A7C15ull;
    return z;
  }
  int in(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
};

constexpr int bias = 16383;

// A pattern with the biased exponent field given (clamped into the format), a random
// significand (integer bit set, except now and then for an unnormal) and sign; now and
// then a zero, an infinity or a NaN instead.
SoftExtended random_with_field(Random& r, int field) {
  const std::uint64_t choice = r.next();
  const std::uint16_t sign = (choice & 1) != 0 ? 0x8000 : 0;
  switch ((choice >> 1) % 64) {
    case 0: return pattern(sign, 0);
    case 1: return pattern(sign | 0x7FFF, 0x8000000000000000ull);
    case 2: return pattern(sign | 0x7FFF, 0xC000000000000000ull | (r.next() >> r.in(1, 63)));
    case 3: return pattern(sign | 0x7FFF, 0x8000000000000000ull | (r.next() >> r.in(2, 63)));
    case 4: return pattern(sign | static_cast<std::uint16_t>(r.in(1, 0x7FFE)), r.next() >> 1);
    default: break;
  }
  field = field < 0 ? 0 : field > 0x7FFE ? 0x7FFE : field;
  std::uint64_t m = r.next();
  // Short significands make exact results and ties common.
  if ((choice >> 8) % 4 == 0) m &= ~0ull << r.in(0, 63);
  if (field != 0) m |= 0x8000000000000000ull;
  return pattern(static_cast<std::uint16_t>(sign | field), m);
}

int field_of(SoftExtended x) { return x.sign_exponent() & 0x7FFF; }

// Operand pairs from several regions: anywhere; near 1; close to each other (for
// cancellation); and where a product or quotient lands among the denormals or at the
// overflow threshold.
[[maybe_unused]] void random_pair(Random& r, SoftExtended& a, SoftExtended& b) {
  switch (r.next() % 7) {
    case 0:
      a = random_with_field(r, r.in(0, 0x7FFE));
      b = random_with_field(r, r.in(0, 0x7FFE));
      return;
    case 1:
      a = random_with_field(r, bias + r.in(-70, 70));
      b = random_with_field(r, bias + r.in(-70, 70));
      return;
    case 2: {
      a = random_with_field(r, r.in(0, 0x7FFE));
      const int field = field_of(a) + r.in(-2, 2);
      std::uint64_t m = a.significand() ^ (r.next() >> r.in(0, 64 - 1));
      if (field > 0) m |= 0x8000000000000000ull;
      b = pattern(static_cast<std::uint16_t>(((r.next() & 1) << 15) | (field < 0 ? 0 : field > 0x7FFE ? 0x7FFE : field)), m);
      return;
    }
    case 3:  // product near the bottom
      a = random_with_field(r, r.in(0, 0x7FFE));
      b = random_with_field(r, bias - field_of(a) + r.in(-70, 3));
      return;
    case 4:  // quotient near the bottom
      a = random_with_field(r, r.in(0, 0x7FFE));
      b = random_with_field(r, field_of(a) + bias + r.in(-3, 70));
      return;
    case 5:  // product near the top
      a = random_with_field(r, r.in(bias, 0x7FFE));
      b = random_with_field(r, 0x7FFE + bias - field_of(a) + r.in(-2, 2));
      return;
    default:  // quotient near the top
      a = random_with_field(r, r.in(bias, 0x7FFE));
      b = random_with_field(r, field_of(a) - (0x7FFE - bias) + r.in(-2, 2));
      return;
  }
}

// One operand: anywhere, or where float, double or int32 results change form.
[[maybe_unused]] SoftExtended random_single(Random& r) {
  switch (r.next() % 5) {
    case 0: return random_with_field(r, r.in(0, 0x7FFE));
    case 1: return random_with_field(r, bias + r.in(-152, 130));
    case 2: return random_with_field(r, bias + r.in(-1078, 1026));
    case 3: return random_with_field(r, bias + r.in(-2, 33));
    default: return random_with_field(r, r.in(0, 70));
  }
}

// Operands at the edges of the format and of float, double and int32.
[[maybe_unused]] const std::vector<SoftExtended>& edges() {
  static const std::vector<SoftExtended> all = [] {
    const std::vector<SoftExtended> positive = {
        pattern(0x0000, 0),                      // zero
        pattern(0x0000, 1),                      // smallest denormal
        pattern(0x0000, 3),
        pattern(0x0000, 0x7FFFFFFFFFFFFFFFull),  // largest denormal
        pattern(0x0000, 0x8000000000000000ull),  // pseudo-denormal
        pattern(0x0001, 0x8000000000000000ull),  // smallest normal
        pattern(0x0001, 0x8000000000000001ull),
        pattern(0x3FFE, 0x8000000000000000ull),  // 0.5
        pattern(0x3FFF, 0x8000000000000000ull),  // 1
        pattern(0x3FFF, 0x8000000000000001ull),  // 1 + ulp
        pattern(0x3FFF, 0xFFFFFFFFFFFFFFFFull),  // 2 - ulp
        pattern(0x3FFE, 0xFFFFFFFFFFFFFFFFull),  // 1 - ulp/2
        pattern(0x4000, 0xC000000000000000ull),  // 3
        pattern(0x3FFF, 0x8000008000000000ull),  // 1 + 2^-24: a float tie
        pattern(0x3FFF, 0x8000018000000000ull),  // 1 + 3 * 2^-24: a float tie, odd
        pattern(0x3FFF, 0x8000000000000400ull),  // 1 + 2^-53: a double tie
        pattern(0x401D, 0xFFFFFFFF00000000ull),  // 2^31 - 1
        pattern(0x401D, 0xFFFFFFFFFFFFFFFFull),  // just under 2^31
        pattern(0x401E, 0x8000000000000000ull),  // 2^31
        pattern(0x401E, 0x8000000100000000ull),  // 2^31 + 1
        pattern(0x403E, 0xFFFFFFFFFFFFFFFFull),  // 2^64 - 1
        pattern(0x407E, 0xFFFFFF8000000000ull),  // float max + half its ulp: rounds to infinity
        pattern(0x407E, 0xFFFFFF7FFFFFFFFFull),  // just under: float max
        pattern(0x3F81, 0x8000000000000000ull),  // float's smallest normal
        pattern(0x3F6A, 0x8000000000000000ull),  // float's smallest denormal
        pattern(0x3F69, 0x8000000000000000ull),  // half of it: a tie to zero
        pattern(0x3F69, 0x8000000000000001ull),
        pattern(0x3C01, 0x8000000000000000ull),  // double's smallest normal
        pattern(0x3BCD, 0x8000000000000000ull),  // double's smallest denormal
        pattern(0x3BCC, 0xC000000000000000ull),  // 3/4 of it
        pattern(0x43FE, 0xFFFFFFFFFFFFFC00ull),  // double max + half its ulp
        pattern(0x7FFE, 0xFFFFFFFFFFFFFFFFull),  // largest finite
        pattern(0x7FFE, 0x8000000000000000ull),
        pattern(0x7FFF, 0x8000000000000000ull),  // infinity
        pattern(0x7FFF, 0xC000000000000000ull),  // quiet NaN
        pattern(0x7FFF, 0xC000000000000001ull),
        pattern(0x7FFF, 0xDEADBEEFCAFEBABEull),
        pattern(0x7FFF, 0x8000000000000001ull),  // signalling NaNs
        pattern(0x7FFF, 0xBFFFFFFFFFFFFFFFull),
        pattern(0x3FFF, 0x4000000000000000ull),  // unnormal
        pattern(0x0005, 0x0000000000000000ull),  // unnormal zero
        pattern(0x7FFF, 0x0000000000000000ull),  // pseudo-infinity
        pattern(0x7FFF, 0x4000000000000001ull),  // pseudo-NaN
    };
    std::vector<SoftExtended> v;
    for (SoftExtended x : positive) {
      v.push_back(x);
      v.push_back(-x);
    }
    return v;
  }();
  return all;
}

using Binary = std::function<SoftExtended(SoftExtended, SoftExtended)>;

// Ties by construction, in every rounding position an operation can have: two 33-bit
// odd factors whose product has exactly 65 bits (rounded at its last bit), scaled to
// normal and to denormal results; sums that put half an ulp on odd and even
// significands; halvings of odd denormals.
struct TieCase {
  SoftExtended a, b;
  char operation;  // + - * /
};

[[maybe_unused]] const std::vector<TieCase>& ties() {
  static const std::vector<TieCase> all = [] {
    std::vector<TieCase> v;
    Random r{42};
    while (v.size() < 400) {
      const std::uint64_t u = (r.next() >> 31) | 0x100000001ull, w = (r.next() >> 31) | 0x100000001ull;
      const unsigned __int128 p = static_cast<unsigned __int128>(u) * w;
      if ((p >> 64) != 1) continue;  // not 65 bits
      const std::uint16_t sign = (r.next() & 1) != 0 ? 0x8000 : 0;
      v.push_back({pattern(sign | 0x3FFF, u << 31), pattern(0x3FFF, w << 31), '*'});
      // Odd factors of up to 32 bits whose product's last bit is half the smallest
      // denormal: a denormal tie.
      const std::uint64_t small_u = (r.next() >> r.in(32, 63)) | 1, small_w = (r.next() >> r.in(32, 63)) | 1;
      const int scale = r.in(-9000, -7000);
      const SoftExtended du = ldexp(SoftExtended::from_uint64(small_u), scale);
      const SoftExtended dw = ldexp(SoftExtended::from_uint64(small_w), -16446 - scale);
      v.push_back({(r.next() & 1) != 0 ? -du : du, dw, '*'});
    }
    for (std::uint64_t m : {0x8000000000000000ull, 0x8000000000000001ull, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFEull,
                            0xA5A5A5A5A5A5A5A5ull, 0xA5A5A5A5A5A5A5A4ull}) {
      for (std::uint16_t sign : {0, 0x8000}) {
        const SoftExtended a = pattern(sign | 0x3FFF, m);
        const SoftExtended half_ulp = pattern(sign | (0x3FFF - 64), 0x8000000000000000ull);
        v.push_back({a, half_ulp, '+'});
        v.push_back({a, -half_ulp, '-'});
        v.push_back({a, -half_ulp, '+'});
        v.push_back({pattern(sign | 0x0001, m), pattern(0x4000, 0x8000000000000000ull), '/'});  // / 2 into the denormals
        v.push_back({pattern(sign, m >> 1), pattern(0x3FFE, 0x8000000000000000ull), '*'});      // denormal * 0.5
      }
    }
    return v;
  }();
  return all;
}

#ifndef MAPCONV_SOFT_EXTENDED_PLANTED_FAULT
// Patterns that need no hardware: the signs of zero, the default NaN and NaN choice,
// ties to even, the 2^64 carry, gradual underflow, overflow, and the integer indefinite.
TEST(SoftExtended, PinnedPatterns) {
  const SoftExtended one = 1, two = 2, half = 0.5;
  const SoftExtended tiny = pattern(0x0000, 1), smallest_normal = pattern(0x0001, 0x8000000000000000ull);
  const SoftExtended largest = pattern(0x7FFE, 0xFFFFFFFFFFFFFFFFull);
  const SoftExtended q1 = pattern(0x7FFF, 0xC000000000000001ull), q2 = pattern(0x7FFF, 0xC000000000000002ull);
  const SoftExtended s5 = pattern(0x7FFF, 0x8000000000000005ull);
  const SoftExtended ulp_half = pattern(0x3FFF - 64, 0x8000000000000000ull);
  struct Case {
    const char* name;
    SoftExtended got, expected;
  } cases[] = {
      {"1 - 1 is +0", one - one, pattern(0x0000, 0)},
      {"-0 + -0 is -0", -SoftExtended{} + -SoftExtended{}, pattern(0x8000, 0)},
      {"-0 - 0 is -0", -SoftExtended{} - SoftExtended{}, pattern(0x8000, 0)},
      {"-1 * 0 is -0", -one * SoftExtended{}, pattern(0x8000, 0)},
      {"-2 - -2 is +0", -two - -two, pattern(0x0000, 0)},
      {"inf - inf", pattern(0x7FFF, 1ull << 63) - pattern(0x7FFF, 1ull << 63), pattern(0xFFFF, 0xC000000000000000ull)},
      {"0 / 0", SoftExtended{} / SoftExtended{}, pattern(0xFFFF, 0xC000000000000000ull)},
      {"0 * -inf", SoftExtended{} * pattern(0xFFFF, 1ull << 63), pattern(0xFFFF, 0xC000000000000000ull)},
      {"sqrt(-1)", sqrt(-one), pattern(0xFFFF, 0xC000000000000000ull)},
      {"sqrt(-0)", sqrt(-SoftExtended{}), pattern(0x8000, 0)},
      {"1 / -0", one / -SoftExtended{}, pattern(0xFFFF, 0x8000000000000000ull)},
      {"larger NaN significand wins", q1 + q2, q2},
      {"equal significands: the positive", -q1 * q1, q1},
      {"signalling NaN comes out quiet", s5 - one, pattern(0x7FFF, 0xC000000000000005ull)},
      {"NaN keeps its sign through -", one - -q1, -q1},
      {"unnormal beside a NaN: default NaN", q1 + pattern(0x3FFF, 0x4000000000000000ull), pattern(0xFFFF, 0xC000000000000000ull)},
      {"1 + half ulp: tie to even, down", one + ulp_half, one},
      {"(1 + ulp) + half ulp: tie to even, up", pattern(0x3FFF, 0x8000000000000001ull) + ulp_half, pattern(0x3FFF, 0x8000000000000002ull)},
      {"(2 - ulp) + half ulp carries into 2", pattern(0x3FFF, 0xFFFFFFFFFFFFFFFFull) + ulp_half, two},
      {"from_uint64(2^64 - 1)", SoftExtended::from_uint64(~0ull), pattern(0x403E, 0xFFFFFFFFFFFFFFFFull)},
      {"from_int64(min)", SoftExtended::from_int64(std::numeric_limits<std::int64_t>::min()), pattern(0xC03E, 1ull << 63)},
      {"largest * 2 overflows", largest * two, pattern(0x7FFF, 1ull << 63)},
      {"smallest normal / 2 is a denormal", smallest_normal / two, pattern(0x0000, 0x4000000000000000ull)},
      {"smallest denormal * 0.5 ties to 0", tiny * half, pattern(0x0000, 0)},
      {"-smallest denormal * 0.5 ties to -0", -tiny * half, pattern(0x8000, 0)},
      {"3 smallest denormals * 0.5 tie to 2", pattern(0x0000, 3) * half, pattern(0x0000, 2)},
      {"largest denormal + smallest: the smallest normal", pattern(0x0000, 0x7FFFFFFFFFFFFFFFull) + tiny, smallest_normal},
      {"pseudo-denormal is 2^-16382", pattern(0x0000, 1ull << 63) * one, smallest_normal},
      {"sqrt(2^-16445)", sqrt(tiny), pattern(0x1FE0, 0xB504F333F9DE6484ull)},
      {"ldexp into the denormals rounds once", ldexp(pattern(0x3FFF, 0xC000000000000000ull), -16445), pattern(0x0000, 2)},
      {"float SNaN loads quiet", SoftExtended(std::bit_cast<float>(0xFF812345u)), pattern(0xFFFF, 0xC123450000000000ull)},
      {"float denormal loads normal", SoftExtended(std::bit_cast<float>(1u)), pattern(0x3F6A, 1ull << 63)},
  };
  for (const Case& c : cases) EXPECT_PRED2(same, c.got, c.expected) << c.name << ": " << hex(c.got);

  EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(pattern(0x3FFF, 0x8000008000000000ull))), 0x3F800000u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(pattern(0x3FFF, 0x8000018000000000ull))), 0x3F800002u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(pattern(0x407E, 0xFFFFFF8000000000ull))), 0x7F800000u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(pattern(0x3F69, 0x8000000000000001ull))), 0x00000001u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(pattern(0xFFFF, 0xDEADBEEFCAFEBABEull))), 0xFFDEADBEu);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(pattern(0x3BCC, 0xC000000000000000ull))), 1u);
  EXPECT_EQ(pattern(0x401D, 0xFFFFFFFFFFFFFFFFull).truncate_to_int32(), 2147483647);
  EXPECT_EQ(pattern(0x401E, 0x8000000000000000ull).truncate_to_int32(), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(pattern(0xC01E, 0x8000000000000000ull).truncate_to_int32(), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(pattern(0xC01E, 0x8000000100000000ull).truncate_to_int32(), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(SoftExtended(-2.75).truncate_to_int32(), -2);
  EXPECT_EQ(pattern(0x7FFF, 0xC000000000000000ull).truncate_to_int32(), std::numeric_limits<std::int32_t>::min());
  EXPECT_TRUE(SoftExtended{} == -SoftExtended{});
  EXPECT_FALSE(q1 == q1);
  EXPECT_TRUE(q1 != q1);
  EXPECT_TRUE(-two < -one);
  EXPECT_FALSE(-SoftExtended{} < SoftExtended{});
}
#endif

#if HAVE_X87_REFERENCE

using geodesy_x87::from_x87;
using geodesy_x87::to_x87;

std::int32_t x87_truncate(long double v) {
  std::int32_t r;
  asm("fisttpl %0" : "=m"(r) : "t"(v) : "st");  // truncating store: the indefinite when out of range
  return r;
}

const Binary soft_binary[] = {
    [](SoftExtended a, SoftExtended b) { return a + b; },
    [](SoftExtended a, SoftExtended b) { return a - b; },
    [](SoftExtended a, SoftExtended b) { return a * b; },
    [](SoftExtended a, SoftExtended b) { return a / b; },
};
const std::function<long double(long double, long double)> x87_binary[] = {
    [](long double a, long double b) { return a + b; },
    [](long double a, long double b) { return a - b; },
    [](long double a, long double b) { return a * b; },
    [](long double a, long double b) { return a / b; },
};
constexpr char binary_names[] = "+-*/";

// Everything the type does to one pair, or one operand, against the x87; the first few
// differences are printed, and the count returned.
struct Checker {
  int mismatches = 0;
  // The operation's name and operands are only spelled out for a difference.
  template <class T>
  void report(const char* operation, SoftExtended a, const std::string& b, T got, T expected) {
    if (got == expected) return;
    if (++mismatches <= 8)
      ADD_FAILURE() << operation << " " << hex(a) << " " << b << ": got " << std::hex << +got << ", x87 " << +expected;
  }
  void report(const char* operation, SoftExtended a, const std::string& b, SoftExtended got, SoftExtended expected) {
    if (same(got, expected)) return;
    if (++mismatches <= 8)
      ADD_FAILURE() << operation << " " << hex(a) << " " << b << ": got " << hex(got) << ", x87 " << hex(expected);
  }
  void binary(int i, SoftExtended a, SoftExtended b) {
    const SoftExtended got = soft_binary[i](a, b), expected = from_x87(x87_binary[i](to_x87(a), to_x87(b)));
    if (!same(got, expected)) report(std::string(1, binary_names[i]).c_str(), a, hex(b), got, expected);
  }
  void compare(SoftExtended a, SoftExtended b) {
    const long double x = to_x87(a), y = to_x87(b);
    const bool soft[] = {a == b, a < b, a <= b}, x87[] = {x == y, x < y, x <= y};
    const char* names[] = {"==", "<", "<="};
    for (int i = 0; i < 3; ++i)
      if (soft[i] != x87[i]) report(names[i], a, hex(b), soft[i], x87[i]);
  }
  void unary(SoftExtended a, int n) {
    const long double x = to_x87(a);
    report("sqrt", a, "", sqrt(a), from_x87(std::sqrt(x)));
    const SoftExtended scaled = ldexp(a, n), x87_scaled = from_x87(std::ldexp(x, n));
    if (!same(scaled, x87_scaled)) report("ldexp", a, std::to_string(n), scaled, x87_scaled);
    report("float", a, "", std::bit_cast<std::uint32_t>(static_cast<float>(a)),
           std::bit_cast<std::uint32_t>(static_cast<float>(x)));
    report("double", a, "", std::bit_cast<std::uint64_t>(static_cast<double>(a)),
           std::bit_cast<std::uint64_t>(static_cast<double>(x)));
    report("int32", a, "", static_cast<std::uint32_t>(a.truncate_to_int32()), static_cast<std::uint32_t>(x87_truncate(x)));
    report("isnan", a, "", isnan(a), static_cast<bool>(std::isnan(x)));
    report("isinf", a, "", isinf(a), static_cast<bool>(std::isinf(x)));
  }
};

int tie_mismatches() {
  Checker c;
  for (const TieCase& t : ties()) c.binary(static_cast<int>(std::string("+-*/").find(t.operation)), t.a, t.b);
  return c.mismatches;
}

#ifndef MAPCONV_SOFT_EXTENDED_PLANTED_FAULT

TEST(SoftExtendedAgainstX87, RandomOperandsEveryOperation) {
  Random r{2024};
  Checker c;
  for (int i = 0; i < random_cases && c.mismatches == 0; ++i) {
    SoftExtended a, b;
    random_pair(r, a, b);
    for (int op = 0; op < 4; ++op) c.binary(op, a, b);
    c.compare(a, b);
    c.unary(random_single(r), r.in(-16500, 16500) >> r.in(0, 14));
  }
  EXPECT_EQ(c.mismatches, 0);
}

TEST(SoftExtendedAgainstX87, EveryPairOfEdges) {
  Checker c;
  for (SoftExtended a : edges()) {
    for (SoftExtended b : edges()) {
      for (int op = 0; op < 4; ++op) c.binary(op, a, b);
      c.compare(a, b);
    }
    for (int n : {0, 1, -1, 63, -63, 64, -64, 16383, -16383, 16445, -16445, 40000, -40000,
                  std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
      // glibc's ldexpl does not refuse an unnormal as the x87 does; the geodesy never
      // scales one.
      const int field = field_of(a);
      if (field != 0 && (a.significand() >> 63) == 0) continue;
      c.unary(a, n);
    }
  }
  EXPECT_EQ(c.mismatches, 0);
}

TEST(SoftExtendedAgainstX87, ConstructedTies) { EXPECT_EQ(tie_mismatches(), 0); }

TEST(SoftExtendedAgainstX87, LoadsFromIntegersFloatsAndDoubles) {
  Random r{7};
  Checker c;
  const std::uint64_t edges64[] = {0, 1, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull, ~0ull, 0xFFFFFFFF, 0x80000000};
  const std::uint32_t float_edges[] = {0, 0x80000000u, 1, 0x807FFFFF, 0x00800000, 0x7F7FFFFF, 0x7F800000, 0xFF800000,
                                       0x7FC00000, 0x7F800001, 0xFFBFFFFF, 0x7FFFFFFF};
  const std::uint64_t double_edges[] = {0, 1, 0x800FFFFFFFFFFFFFull, 0x7FEFFFFFFFFFFFFFull, 0x7FF0000000000000ull,
                                        0x7FF0000000000001ull, 0xFFF7FFFFFFFFFFFFull, 0x7FF8000000000000ull};
  auto check = [&](std::uint64_t v, std::uint32_t f, std::uint64_t d) {
    const auto s = static_cast<std::int64_t>(v);
    const auto i = static_cast<std::int32_t>(v);
    volatile float vf = std::bit_cast<float>(f);
    volatile double vd = std::bit_cast<double>(d);
    const SoftExtended got[] = {SoftExtended::from_uint64(v), SoftExtended::from_int64(s), SoftExtended(i),
                                SoftExtended(std::bit_cast<float>(f)), SoftExtended(std::bit_cast<double>(d))};
    const SoftExtended x87[] = {from_x87(static_cast<long double>(v)), from_x87(static_cast<long double>(s)),
                                from_x87(static_cast<long double>(i)), from_x87(static_cast<long double>(vf)),
                                from_x87(static_cast<long double>(vd))};
    const char* names[] = {"from_uint64", "from_int64", "from int", "from float", "from double"};
    for (int k = 0; k < 5; ++k)
      if (!same(got[k], x87[k])) c.report(names[k], SoftExtended{}, std::to_string(v) + " " + std::to_string(f) + " " + std::to_string(d), got[k], x87[k]);
  };
  for (std::uint64_t v : edges64) check(v, static_cast<std::uint32_t>(v), v);
  for (std::uint32_t f : float_edges) check(f, f, f);
  for (std::uint64_t d : double_edges) check(d, static_cast<std::uint32_t>(d), d);
  for (int i = 0; i < random_cases / 4; ++i) {
    const std::uint64_t v = r.next() >> r.in(0, 63);
    check(v, static_cast<std::uint32_t>(r.next()), r.next());
  }
  EXPECT_EQ(c.mismatches, 0);
}

// powl(x, 3) is glibc's squaring loop, so power_3 has its bits; powl(x, 4) goes through
// its logarithm and is only within one unit in the last place of x^4, which power_4
// rounds once (tools/geodesy/check_powers counts how often the two differ).
TEST(SoftExtendedAgainstX87, PowersOfThreeAndFour) {
  Random r{99};
  Checker c;
  int power_4_beyond_one_ulp = 0;
  for (int i = 0; i < random_cases / 10; ++i) {
    const SoftExtended x = (i & 1) != 0 ? random_single(r) : SoftExtended(std::bit_cast<float>(static_cast<std::uint32_t>(r.next())));
    if (field_of(x) != 0 && (x.significand() >> 63) == 0) continue;  // refused: powl's fabs makes its NaN positive
    const long double v = to_x87(x);
    c.report("power_3", x, "", mapconv::geodesy::power_3(x), from_x87(std::pow(v, 3.0L)));
    const SoftExtended p4 = mapconv::geodesy::power_4(x), x87 = from_x87(std::pow(v, 4.0L));
    const int field = field_of(p4);
    if (field == 0 || field == 0x7FFF || same(p4, x87)) continue;
    const long double up = std::nextafter(to_x87(p4), HUGE_VALL), down = std::nextafter(to_x87(p4), 0.0L);
    if (!same(from_x87(up), x87) && !same(from_x87(down), x87)) ++power_4_beyond_one_ulp;
  }
  EXPECT_EQ(c.mismatches, 0);
  EXPECT_EQ(power_4_beyond_one_ulp, 0);
  // Short significands: x^4 is exact, and must come out so.
  for (std::uint64_t m : {0x8000000000000000ull, 0xC000000000000000ull, 0xFFFF000000000000ull, 0xABCD000000000000ull}) {
    const SoftExtended x = pattern(0x3FFF, m);
    EXPECT_PRED2(same, mapconv::geodesy::power_4(x), (x * x) * (x * x)) << hex(x);
  }
}

#else

// This build rounds ties away from zero: the tie table must notice, where random
// operands almost never meet a tie.
TEST(SoftExtendedPlantedFault, TiesAwayFromZeroAreCaught) {
  testing::ScopedTrace trace(__FILE__, __LINE__, "mismatches are expected here");
  int mismatches = 0;
  {
    testing::TestPartResultArray failures;
    testing::ScopedFakeTestPartResultReporter quiet(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                     &failures);
    mismatches = tie_mismatches();
  }
  EXPECT_GT(mismatches, 0);
  std::printf("ties rounded away from zero: %d of %zu constructed ties differ from the x87\n", mismatches, ties().size());
}

#endif
#endif  // HAVE_X87_REFERENCE

}  // namespace
