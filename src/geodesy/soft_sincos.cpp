// Sine and cosine of the portable extended type on integers alone, correctly rounded:
// Payne-Hanek reduction by pi/2 against 16,896 bits of 2/pi, Taylor series in 128-bit
// fixed point, one rounding with a bound on the error. Where the x86-64 library's
// sinl or cosl rounds differently in a way a stored value shows, a table gives its bits.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "geodesy/soft_math.hpp"
#include "geodesy/soft_sincos.hpp"

namespace mapconv::geodesy {
namespace soft_sincos {
namespace {

// 2/pi = 0.a2f9836e... : word j holds bits 64j+1 to 64j+64 after the point. Enough for
// the largest finite argument, 2^16384, with 384 bits past its units. From the integer
// Machin formula, floor(2^16896 * 2 / pi), cross-checked against mpmath.
constexpr std::uint64_t two_over_pi[264] = {
    0xA2F9836E4E441529, 0xFC2757D1F534DDC0, 0xDB6295993C439041, 0xFE5163ABDEBBC561,
    0xB7246E3A424DD2E0, 0x06492EEA09D1921C, 0xFE1DEB1CB129A73E, 0xE88235F52EBB4484,
    0xE99C7026B45F7E41, 0x3991D639835339F4, 0x9C845F8BBDF9283B, 0x1FF897FFDE05980F,
    0xEF2F118B5A0A6D1F, 0x6D367ECF27CB09B7, 0x4F463F669E5FEA2D, 0x7527BAC7EBE5F17B,
    0x3D0739F78A5292EA, 0x6BFB5FB11F8D5D08, 0x56033046FC7B6BAB, 0xF0CFBC209AF4361D,
    0xA9E391615EE61B08, 0x6599855F14A06840, 0x8DFFD8804D732731, 0x06061556CA73A8C9,
    0x60E27BC08C6B47C4, 0x19C367CDDCE8092A, 0x8359C4768B961CA6, 0xDDAF44D15719053E,
    0xA5FF07053F7E33E8, 0x32C2DE4F98327DBB, 0xC33D26EF6B1E5EF8, 0x9F3A1F35CAF27F1D,
    0x87F121907C7C246A, 0xFA6ED5772D30433B, 0x15C614B59D19C3C2, 0xC4AD414D2C5D000C,
    0x467D862D71E39AC6, 0x9B0062337CD2B497, 0xA7B4D55537F63ED7, 0x1810A3FC764D2A9D,
    0x64ABD770F87C6357, 0xB07AE715175649C0, 0xD9D63B3884A7CB23, 0x24778AD623545AB9,
    0x1F001B0AF1DFCE19, 0xFF319F6A1E666157, 0x9947FBACD87F7EB7, 0x652289E83260BFE6,
    0xCDC4EF09366CD43F, 0x5DD7DE16DE3B5892, 0x9BDE2822D2E88628, 0x4D58E232CAC616E3,
    0x08CB7DE050C017A7, 0x1DF35BE01834132E, 0x6212830148835B8E, 0xF57FB0ADF2E91E43,
    0x4A48D36710D8DDAA, 0x425FAECE616AA428, 0x0AB499D3F2A6067F, 0x775C83C2A3883C61,
    0x78738A5A8CAFBDD7, 0x6F63A62DCBBFF4EF, 0x818D67C12645CA55, 0x36D9CAD2A8288D61,
    0xC277C9121426049B, 0x4612C459C444C5C8, 0x91B24DF31700AD43, 0xD4E5492910D5FDFC,
    0xBE00CC941EEECE70, 0xF53E1380F1ECC3E7, 0xB328F8C79405933E, 0x71C1B3092EF3450B,
    0x9C12887B20AB9FB5, 0x2EC292472F327B6D, 0x550C90A7721FE76B, 0x96CB314A1679E279,
    0x4189DFF49794E884, 0xE6E29731996BED88, 0x365F5F0EFDBBB49A, 0x486CA46742727132,
    0x5D8DB8159F09E5BC, 0x25318D3974F71C05, 0x30010C0D68084B58, 0xEE2C90AA4702E774,
    0x24D6BDA67DF77248, 0x6EEF169FA6948EF6, 0x91B45153D1F20ACF, 0x3398207E4BF56863,
    0xB25F3EDD035D407F, 0x8985295255C06437, 0x10D86D324832754C, 0x5BD4714E6E5445C1,
    0x090B69F52AD56614, 0x9D072750045DDB3B, 0xB4C576EA17F9877D, 0x6B49BA271D296996,
    0xACCCC65414AD6AE2, 0x9089D98850722CBE, 0xA4049407777030F3, 0x27FC00A871EA49C2,
    0x663DE06483DD9797, 0x3FA3FD94438C860D, 0xDE41319D39928C70, 0xDDE7B7173BDF082B,
    0x3715A0805C93805A, 0x921110D8E80FAF80, 0x6C4BFFDB0F903876, 0x185915A562BBCB61,
    0xB989C7BD401004F2, 0xD2277549F6B6EBBB, 0x22DBAA140A2F2689, 0x768364333B091A94,
    0x0EAA3A51C2A31DAE, 0xEDAF12265C4DC26D, 0x9C7A2D9756C0833F, 0x03F6F0098C402B99,
    0x316D07B43915200C, 0x5BC3D8C492F54BAD, 0xC6A5CA4ECD37A736, 0xA9E69492AB6842DD,
    0xDE6319EF8C76528B, 0x6837DBFCABA1AE31, 0x15DFA1AE00DAFB0C, 0x664D64B705ED3065,
    0x29BF56573AFF47B9, 0xF96AF3BE75DF9328, 0x3080ABF68C6615CB, 0x040622FA1DE4D9A4,
    0xB33D8F1B5709CD36, 0xE9424EA4BE13B523, 0x331AAAF0A8654FA5, 0xC1D20F3F0BCD785B,
    0x76F923048B7B7217, 0x8953A6C6E26E6F00, 0xEBEF584A9BB7DAC4, 0xBA66AACFCF761D02,
    0xD12DF1B1C1998C77, 0xADC3DA4886A05DF7, 0xF480C62FF0AC9AEC, 0xDDBC5C3F6DDED01F,
    0xC790B6DB2A3A25A3, 0x9AAF009353AD0457, 0xB6B42D297E804BA7, 0x07DA0EAA76A1597B,
    0x2A12162DB7DCFDE5, 0xFAFEDB89FDBE896C, 0x76E4FCA90670803E, 0x156E85FF87FD073E,
    0x2833676186182AEA, 0xBD4DAFE7B36E6D8F, 0x3967955BBF3148D7, 0x8416DF30432DC735,
    0x6125CE70C9B8CB30, 0xFD6CBFA200A4E46C, 0x05A0DD5A476F21D2, 0x1262845CB9496170,
    0xE0566B0152993755, 0x50B7D51EC4F1335F, 0x6E13E4305DA92E85, 0xC3B21D3632A1A4B7,
    0x08D4B1EA21F716E4, 0x698F77FF2780030C, 0x2D408DA0CD4F99A5, 0x20D3A2B30A5D2F42,
    0xF9B4CBDA11D0BE7D, 0xC1DB9BBD17AB81A2, 0xCA5C6A0817552E55, 0x0027F0147F8607E1,
    0x640B148D4196DEBE, 0x872AFDDAB6256B34, 0x897BFEF3059EBFB9, 0x4F6A68A82A4A5AC4,
    0x4FBCF82D985AD795, 0xC7F48D4D0DA63A20, 0x5F57A4B13F149538, 0x800120CC86DD71B6,
    0xDEC9F560BF11654D, 0x6B0701ACB08CD0C0, 0xB24855510EFB1EC3, 0x72953B06A33540C0,
    0x7BDC06CC45E0FA29, 0x4EC8CAD641F3E8DE, 0x647CD8649B31BED9, 0xC397A4D45877C5E3,
    0x6913DAF03C3ABA46, 0x18465F7555F5BDD2, 0xC6926E5D2EACED44, 0x0E423E1C87C461E9,
    0xFD29F3D6E7CA7C22, 0x35916FC5E0088DD7, 0xFFE26A6EC6FDB0C1, 0x0893745D7CB2AD6B,
    0x9D6ECD7B723E6A11, 0xC6A9CFF7DF7329BA, 0xC9B55100B70DB2E2, 0x24BA74607DE58AD8,
    0x742C150D0C188194, 0x667E162901767A9F, 0xBEFDFDEF4556367E, 0xD913D9ECB9BA8BFC,
    0x97C427A831C36EF1, 0x36C59456A8D8B5A8, 0xB40ECCCF2D891234, 0x576F89562CE3CE99,
    0xB920D6AA5E6B9C2A, 0x3ECC5F114A0BFDFB, 0xF4E16D3B8E2C86E2, 0x84D4E9A9B4FCD1EE,
    0xEFC9352E61392F44, 0x2138C8D91B0AFC81, 0x6A4AFBD81C2F84B4, 0x538C994ECC2254DC,
    0x552AD6C6C096190B, 0xB8701A649569605A, 0x26EE523F0F117F11, 0xB5F4F5CBFC2DBC34,
    0xEEBC34CC5DE8605E, 0xDD9B8E67EF3392B8, 0x17C99B5861BC57E1, 0xC68351103ED84871,
    0xDDDD1C2DA118AF46, 0x2C21D7F359987AD9, 0xC0549EFA864FFC06, 0x56AE79E536228922,
    0xAD38DC9367AAE855, 0x3826829BE7CAA40D, 0x51B133990ED7A948, 0x0569F0B265A7887F,
    0x974C8836D1F9B392, 0x214A827B21CF98DC, 0x9F405547DC3A74E1, 0x42EB67DF9DFE5FD4,
    0x5EA4677B7AACBAA2, 0xF65523882B55BA41, 0x086E59862A218347, 0x39E6E389D49EE540,
    0xFB49E956FFCA0F1C, 0x8A59C52BFA94C5C1, 0xD3CFC50FAE5ADB86, 0xC5476243853B8621,
    0x94792C8761107B4C, 0x2A1A2C8012BF4390, 0x2688893C78E4C4A8, 0x7BDBE5C23AC4EAF4,
    0x268A67F7BF920D2B, 0xA365B1933D0B7CBD, 0xDC51A463DD27DDE1, 0x6919949A9529A828,
    0xCE68B4ED09209F44, 0xCA984E638270237C, 0x7E32B90F8EF5A7E7, 0x561408F1212A9DB5,
    0x4D7E6F5119A5ABF9, 0xB5D6DF8261DD9602, 0x36169F3AC4A1A283, 0x6DED727A8D39A9B8,
    0x825C326B5B2746ED, 0x34007700D255F4FC, 0x4D59018071E0E13F, 0x89B295F364A8F1AE,
    0xA74B38FC4CEAB2BB, 0x47270BABC3A734BA, 0x6052DD34F8563AEB, 0x7E8A31BB365895B7,
};

// floor(pi/2 * 2^127).
constexpr std::uint64_t pi_over_2_hi = 0xC90FDAA22168C234;
constexpr std::uint64_t pi_over_2_lo = 0xC4C6628B80DC1CD1;

struct U128 {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
};

constexpr U128 multiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
  const std::uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32, b0 = b & 0xFFFFFFFF, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xFFFFFFFF)};
#endif
}

// w += v * 2^(64 i), words least significant first; the carry runs to the last word.
template <std::size_t N>
constexpr void add_at(std::uint64_t (&w)[N], std::size_t i, U128 v) {
  std::uint64_t carry = 0;
  const std::uint64_t parts[2] = {v.lo, v.hi};
  for (std::size_t k = i; k < N; ++k) {
    const std::uint64_t add = k - i < 2 ? parts[k - i] : 0;
    const std::uint64_t s = w[k] + add;
    const std::uint64_t t = s + carry;
    carry = static_cast<std::uint64_t>(s < add) + static_cast<std::uint64_t>(t < s);
    w[k] = t;
    if (carry == 0 && k - i >= 1) break;
  }
}

// The 256-bit product, least significant word first.
struct Product {
  std::uint64_t w[4] = {};
};

constexpr Product multiply(U128 a, U128 b) {
#if defined(__SIZEOF_INT128__)
  using W = unsigned __int128;
  const W ll = static_cast<W>(a.lo) * b.lo, lh = static_cast<W>(a.lo) * b.hi;
  const W hl = static_cast<W>(a.hi) * b.lo, hh = static_cast<W>(a.hi) * b.hi;
  const W mid = (ll >> 64) + static_cast<std::uint64_t>(lh) + static_cast<std::uint64_t>(hl);
  const W top = hh + (lh >> 64) + (hl >> 64) + (mid >> 64);
  return {{static_cast<std::uint64_t>(ll), static_cast<std::uint64_t>(mid), static_cast<std::uint64_t>(top),
           static_cast<std::uint64_t>(top >> 64)}};
#else
  Product p;
  add_at(p.w, 0, multiply(a.lo, b.lo));
  add_at(p.w, 1, multiply(a.lo, b.hi));
  add_at(p.w, 1, multiply(a.hi, b.lo));
  add_at(p.w, 2, multiply(a.hi, b.hi));
  return p;
#endif
}

// floor(a b / 2^128): fixed point with 128 bits after the point.
constexpr U128 multiply_high(U128 a, U128 b) {
  const Product p = multiply(a, b);
  return {p.w[3], p.w[2]};
}

constexpr U128 subtract(U128 a, U128 b) {
  return {a.hi - b.hi - static_cast<std::uint64_t>(a.lo < b.lo), a.lo - b.lo};
}

constexpr bool is_zero(U128 a) { return (a.hi | a.lo) == 0; }

// a / d rounded down, d below 2^32.
constexpr U128 divide(U128 a, std::uint64_t d) {
  const std::uint64_t parts[4] = {a.hi >> 32, a.hi & 0xFFFFFFFF, a.lo >> 32, a.lo & 0xFFFFFFFF};
  std::uint64_t q[4] = {};
  std::uint64_t r = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t cur = (r << 32) | parts[i];
    q[i] = cur / d;
    r = cur % d;
  }
  return {(q[0] << 32) | q[1], (q[2] << 32) | q[3]};
}

// sin y = y (1 - u s(u)) and cos y = 1 - u c(u) with u = y^2 <= (pi/4)^2: s and c by
// Horner on 1/3!, 1/5!, ... and 1/2!, 1/4!, ... through 1/31! and 1/30!; the first term
// left out is below 2^-128. Every partial sum is positive: each coefficient is at least
// twelve times the next, u < 0.62.
constexpr int terms = 15;
struct Series {
  U128 sine[terms + 1];    // [n] = 1/(2n+1)!
  U128 cosine[terms + 1];  // [n] = 1/(2n)!
};

constexpr Series make_series() {
  Series s;
  U128 inverse_factorial{std::uint64_t{1} << 63, 0};  // 1/2!
  for (int k = 2; k <= 2 * terms + 1; ++k) {
    if (k > 2) inverse_factorial = divide(inverse_factorial, static_cast<std::uint64_t>(k));
    if (k % 2 == 0) s.cosine[k / 2] = inverse_factorial;
    else s.sine[k / 2] = inverse_factorial;
  }
  return s;
}
constexpr Series series = make_series();

// A magnitude in floating form: value = significand * 2^exponent, the top bit set.
struct Magnitude {
  U128 significand;
  int exponent;
};

// The argument less k pi/2, k the nearest integer to x 2/pi.
struct Reduced {
  Magnitude y;
  bool negative;
  unsigned quadrant;  // k mod 4
  bool decided;
};

// Bits [pos, pos + 64) of a little-endian word array; zeros beyond its ends.
template <std::size_t N>
constexpr std::uint64_t bits_at(const std::uint64_t (&w)[N], int pos) {
  const auto word = [&](int i) { return i >= 0 && i < static_cast<int>(N) ? w[i] : 0; };
  const int i = pos >= 0 ? pos / 64 : -((-pos + 63) / 64);
  const int b = pos - 64 * i;
  return b == 0 ? word(i) : (word(i) >> b) | (word(i + 1) << (64 - b));
}

// |x| = m 2^e with e >= -64. x 2/pi needs only the bits of 2/pi from 2^(1-e) on (the
// earlier ones give multiples of 4), and six words from there leave the fraction good
// to 2^-253. Of 2^79 arguments none should come within much less than 2^-80 of a
// multiple of pi/2; past 120 leading zeros the rounding is called undecided instead.
Reduced reduce(std::uint64_t m, int e) {
  const int first = e >= 2 ? (e - 2) / 64 : 0;
  const int fraction_bits = 64 * first + 384 - e;  // of m * window: 319 to 448
  std::uint64_t p[9] = {};
  std::uint64_t carry = 0;
  for (int t = 0; t < 6; ++t) {
    const U128 v = multiply(m, two_over_pi[first + 5 - t]);
    p[t] = v.lo + carry;
    carry = v.hi + static_cast<std::uint64_t>(p[t] < carry);
  }
  p[6] = carry;
  // 2 bits of quadrant over 256 of fraction.
  std::uint64_t f[4];
  const int low = fraction_bits - 256;
  for (int i = 0; i < 4; ++i) f[i] = bits_at(p, low + 64 * i);
  unsigned quadrant = static_cast<unsigned>(bits_at(p, fraction_bits) & 3);
  const bool negative = (f[3] >> 63) != 0;
  if (negative) {
    // k rounds up: the fraction becomes 1 - f.
    ++quadrant;
    std::uint64_t borrow = 0;
    for (auto& w : f) {
      const std::uint64_t d = 0 - w - borrow;
      borrow = static_cast<std::uint64_t>(w != 0 || borrow != 0);
      w = d;
    }
  }
  int top = 3;
  while (top >= 0 && f[top] == 0) --top;
  if (top < 0) return {{{std::uint64_t{1} << 63, 0}, -400}, negative, quadrant & 3, false};
  const int zeros = (3 - top) * 64 + std::countl_zero(f[top]);
  // g = G 2^(-128-zeros), y = g pi/2.
  const U128 g{bits_at(f, 192 - zeros), bits_at(f, 128 - zeros)};
  const Product y = multiply(g, U128{pi_over_2_hi, pi_over_2_lo});
  Magnitude r{{y.w[3], y.w[2]}, -127 - zeros};
  if ((r.significand.hi >> 63) == 0) {
    r.significand = {(y.w[3] << 1) | (y.w[2] >> 63), (y.w[2] << 1) | (y.w[1] >> 63)};
    --r.exponent;
  }
  return {r, negative, quadrant & 3, zeros <= 120};
}

// y^2 with 128 bits after the point; |y| <= pi/4.
U128 square(const Magnitude& y) {
  const U128 h = multiply_high(y.significand, y.significand);
  const int shift = -(256 + 2 * y.exponent);
  if (shift >= 128) return {};
  if (shift == 0) return h;
  if (shift >= 64) return {0, h.hi >> (shift - 64)};
  return {h.hi >> shift, (h.lo >> shift) | (h.hi << (64 - shift))};
}

// sin |y| and cos |y|, |y| <= pi/4, to within 2^-123 relative.
Magnitude sine_of(const Magnitude& y) {
  const U128 u = square(y);
  U128 acc = series.sine[terms];
  for (int n = terms - 1; n >= 1; --n) acc = subtract(series.sine[n], multiply_high(u, acc));
  const U128 s = multiply_high(u, acc);
  // y (1 - s) from y 2^128 - y s, the whole 256 bits.
  const Product ys = multiply(y.significand, s);
  std::uint64_t r[4] = {0, 0, y.significand.lo, y.significand.hi};
  std::uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t d = r[i] - ys.w[i];
    const std::uint64_t b = static_cast<std::uint64_t>(r[i] < ys.w[i]) + static_cast<std::uint64_t>(d < borrow);
    r[i] = d - borrow;
    borrow = b;
  }
  if ((r[3] >> 63) != 0) return {{r[3], r[2]}, y.exponent};
  return {{(r[3] << 1) | (r[2] >> 63), (r[2] << 1) | (r[1] >> 63)}, y.exponent - 1};
}

Magnitude cosine_of(const Magnitude& y) {
  const U128 u = square(y);
  U128 acc = series.cosine[terms];
  for (int n = terms - 1; n >= 1; --n) acc = subtract(series.cosine[n], multiply_high(u, acc));
  const U128 c = multiply_high(u, acc);
  if (is_zero(c)) return {{std::uint64_t{1} << 63, 0}, -127};
  // 2^128 - c, above 2^127.
  return {subtract(U128{0, 0}, c), -128};
}

constexpr std::uint16_t sign_bit = 0x8000;

SoftExtended bits(std::uint16_t sign_exponent, std::uint64_t significand) {
  return SoftExtended::from_bits(sign_exponent, significand);
}

// The error of sine_of and cosine_of, with margin, in units of the last of 128 bits:
// it is under 2^5 of them.
constexpr std::uint64_t undecided_within = 1024;

Rounded round(const Magnitude& v, bool negative, bool decided) {
  constexpr std::uint64_t half = std::uint64_t{1} << 63;
  const std::uint64_t low = v.significand.lo;
  const std::uint64_t off_half = low > half ? low - half : half - low;
  std::uint64_t significand = v.significand.hi;
  int exponent = v.exponent + 127 + 16383;
  if (low > half || (low == half && (significand & 1) != 0)) {
    if (++significand == 0) {
      significand = half;
      ++exponent;
    }
  }
  const auto sign_exponent = static_cast<std::uint16_t>(exponent | (negative ? sign_bit : 0));
  return {bits(sign_exponent, significand), decided && off_half > undecided_within};
}

enum class Function { sine, cosine };

Rounded evaluate(SoftExtended x, Function f) {
  const std::uint16_t se = x.sign_exponent();
  const std::uint64_t m = x.significand();
  const bool x_negative = (se & sign_bit) != 0;
  const int biased = se & 0x7FFF;
  constexpr std::uint64_t integer_bit = std::uint64_t{1} << 63;
  const Rounded one{bits(0x3FFF, integer_bit), true};
  if (biased == 0x7FFF) {
    // A NaN comes back quieted; an infinity, and the patterns the x87 calls invalid,
    // give the default NaN.
    if ((m & integer_bit) != 0 && (m << 1) != 0) return {bits(se, m | (integer_bit >> 1)), true};
    return {bits(0xFFFF, 0xC000000000000000), true};
  }
  // Zero and the denormals, also those with the integer bit set.
  if (biased == 0) return f == Function::sine ? Rounded{x, true} : one;
  if ((m & integer_bit) == 0) {
    // Unnormals: the library's reduction makes a positive NaN of those from 1 on, its
    // arithmetic the default NaN of the rest.
    return {bits(biased >= 16383 ? 0x7FFF : 0xFFFF, 0xC000000000000000), true};
  }
  // Below 2^-32, x and 1 are the nearest values: |sin x - x| < x 2^-66, 1 - cos x < 2^-65.
  if (biased < 16383 - 32) return f == Function::sine ? Rounded{x, true} : one;
  const int e = biased - 16383 - 63;  // |x| = m 2^e
  Reduced r;
  if (e < -64 || (e == -64 && m <= pi_over_2_hi)) {
    r = {{{m, 0}, e - 64}, false, 0, true};  // |x| < pi/4: exact
  } else {
    r = reduce(m, e);
  }
  // sin(k pi/2 + y) and cos(k pi/2 + y) by the quadrant.
  const bool use_sine = (f == Function::sine) == (r.quadrant % 2 == 0);
  const Magnitude v = use_sine ? sine_of(r.y) : cosine_of(r.y);
  bool negative;
  if (f == Function::sine) {
    negative = (r.quadrant >= 2) != (use_sine && r.negative);
    negative = negative != x_negative;
  } else {
    negative = (r.quadrant == 1 || r.quadrant == 2) != (use_sine && r.negative);
  }
  return round(v, negative, r.decided);
}

#include "geodesy/sincos_table.inc"

bool less(std::uint16_t se_a, std::uint64_t m_a, std::uint16_t se_b, std::uint64_t m_b) {
  return se_a != se_b ? se_a < se_b : m_a < m_b;
}

// The recorded result for |x|, with the sign an odd function gives a negative x.
bool look_up(std::span<const Recorded> table, SoftExtended x, bool odd, SoftExtended& result) {
  if (table.empty()) return false;
  const auto se = static_cast<std::uint16_t>(x.sign_exponent() & 0x7FFF);
  const std::uint64_t m = x.significand();
  const Recorded& front = table.front();
  const Recorded& back = table.back();
  if (less(se, m, front.sign_exponent, front.significand) || less(back.sign_exponent, back.significand, se, m))
    return false;
  const auto it = std::lower_bound(table.begin(), table.end(), 0, [&](const Recorded& a, int) {
    return less(a.sign_exponent, a.significand, se, m);
  });
  if (it->sign_exponent != se || it->significand != m) return false;
  const std::uint16_t flip = odd && (x.sign_exponent() & sign_bit) != 0 ? sign_bit : 0;
  result = bits(static_cast<std::uint16_t>(it->result_sign_exponent ^ flip), it->result_significand);
  return true;
}

}  // namespace

Rounded sine_rounded(SoftExtended x) { return evaluate(x, Function::sine); }
Rounded cosine_rounded(SoftExtended x) { return evaluate(x, Function::cosine); }
std::span<const Recorded> sine_table() { return sine_recorded; }
std::span<const Recorded> cosine_table() { return cosine_recorded; }

}  // namespace soft_sincos

SoftExtended sine(SoftExtended v) {
  SoftExtended recorded;
  if (soft_sincos::look_up(soft_sincos::sine_recorded, v, true, recorded)) return recorded;
  return soft_sincos::sine_rounded(v).value;
}

SoftExtended cosine(SoftExtended v) {
  SoftExtended recorded;
  if (soft_sincos::look_up(soft_sincos::cosine_recorded, v, false, recorded)) return recorded;
  return soft_sincos::cosine_rounded(v).value;
}

}  // namespace mapconv::geodesy
