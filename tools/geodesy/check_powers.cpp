// Measures that power_4 and power_3 of the portable extended type give the bits of
// x86-64 glibc's powl(x, 4) and powl(x, 3): over random 80-bit patterns of the whole
// format (unnormals and the other encodings the x87 refuses left out: no operation makes
// them), over random floats, over exact products of two random floats (the geodesy's
// p * sin 1"), and over the edges. Prints the counts; run by hand, on x86-64.
//
//   check_powers [arguments per kind, default 500000000] [threads, default 2]

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <bit>
#include <mutex>
#include <thread>
#include <vector>

#include "sample_points.hpp"
#include "geodesy/soft_extended.hpp"
#include "geodesy/soft_math.hpp"
#include "x87_bits.hpp"

#if !((defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64)
// Feeds the same arguments to the soft power functions and to the processor's powl, and counts the
// results whose bits differ. The edge list runs first on the main thread; each random kind is then
// split among worker threads, every one with its own generator and its own Counts, which are added
// up after the join. The workers share only the limit on printed differences and its lock. A
// difference makes the exit status 1, while a build without the 64-bit long double significand
// takes this stub, which checks nothing and returns 0.
int main() {
  std::puts("check_powers: needs the x87 long double");
  return 0;
}
#else

namespace {

using mapconv::geodesy::SoftExtended;

using geodesy_x87::from_x87;
using geodesy_x87::to_x87;

// Compares encodings, not values: +0 and -0 count as different, and two NaNs agree only if sign
// and payload match.
bool same(SoftExtended a, SoftExtended b) {
  return a.sign_exponent() == b.sign_exponent() && a.significand() == b.significand();
}

struct Random {
  std::uint64_t state;
  std::uint64_t next() {  // splitmix64
    // mix adds the increment to its argument itself, so the state before the step goes in and the
    // same sum is stored afterwards.
    const std::uint64_t z = geodesy_sample::mix(state);
    state += 0x9E3779B97F4A7C15ull;
    return z;
  }
};

// The order matters: main loops over the kinds below edges as the random ones, and kinds is the
// count that sizes the arrays.
enum Kind { patterns, floats, float_products, edges, kinds };
const char* const kind_names[kinds] = {"80-bit patterns", "floats", "float products", "edges"};

struct Counts {
  std::uint64_t checked = 0, power_4_differ = 0, power_3_differ = 0;
  // Where x^4 is normal: how many units in the last place powl(x, 4) lies from the
  // correctly rounded x^4, 0, 1, 2 and more.
  std::uint64_t from_correct[4] = {};
  void add(const Counts& c) {
    checked += c.checked;
    power_4_differ += c.power_4_differ;
    power_3_differ += c.power_3_differ;
    for (int i = 0; i < 4; ++i) from_correct[i] += c.from_correct[i];
  }
};

// |x|^4 rounded once to nearest even, as (field, significand); false where it is not a
// normal number. m^4 is a 256-bit integer.
bool correct_fourth_power(SoftExtended x, int& field, std::uint64_t& significand) {
  int e = x.sign_exponent() & 0x7FFF;  // biased
  std::uint64_t m = x.significand();
  // Infinities, NaNs, zeros and unnormals have no normal fourth power to compare with.
  if (e == 0x7FFF || m == 0 || (e != 0 && (m >> 63) == 0)) return false;
  if (e == 0) {
    const int shift = std::countl_zero(m);
    m <<= shift;
    // Field 0 has the scale of field 1, so a denormal is normalized by letting the exponent go
    // below 1: m = 1 shifts by 63 and gives e = -62.
    e = 1 - shift;
  }
  using U = unsigned __int128;
  const U square = static_cast<U>(m) * m;
  const auto a = static_cast<std::uint64_t>(square >> 64), b = static_cast<std::uint64_t>(square);
  // (a 2^64 + b)^2 in four 64-bit limbs, most significant first.
  const U aa = static_cast<U>(a) * a, ab = static_cast<U>(a) * b, bb = static_cast<U>(b) * b;
  std::uint64_t limb[4] = {static_cast<std::uint64_t>(aa >> 64), static_cast<std::uint64_t>(aa), 0,
                           static_cast<std::uint64_t>(bb)};
  U middle = (ab << 1) + (bb >> 64);
  // Doubling ab can lose its top bit and adding the high half of bb can wrap; both carries have
  // the weight of limb[0] and reach it through upper.
  const bool carry_ab = (ab >> 127) != 0;
  const bool carry_mid = middle < (ab << 1);
  U upper = static_cast<U>(limb[1]) + (middle >> 64) + (static_cast<U>(carry_ab + carry_mid) << 64);
  limb[2] = static_cast<std::uint64_t>(middle);
  limb[1] = static_cast<std::uint64_t>(upper);
  limb[0] += static_cast<std::uint64_t>(upper >> 64);
  // m^4 / 2^252 is in [1, 16): shift its top bit up to bit 255.
  const int shift = std::countl_zero(limb[0]);
  // For x = 1.5, x^4 = 5.0625 leaves one leading zero, so the exponent is 0 + 3 - 1 = 2, as 5.0625
  // = 1.265625 * 2^2.
  int exponent = 4 * (e - 16383) + 3 - shift;
  // With no shift, the 64 - shift below would be a shift by the full width, which is undefined.
  if (shift != 0) {
    for (int i = 0; i < 3; ++i) limb[i] = (limb[i] << shift) | (limb[i + 1] >> (64 - shift));
    limb[3] <<= shift;
  }
  std::uint64_t top = limb[0];
  // limb[1] starts with the half bit; the lower limbs only decide whether the remainder is beyond
  // the half or exactly on it.
  const bool above = limb[1] > 0x8000000000000000ull || (limb[1] == 0x8000000000000000ull && (limb[2] | limb[3]) != 0);
  const bool tie = limb[1] == 0x8000000000000000ull && (limb[2] | limb[3]) == 0;
  if (above || (tie && (top & 1) != 0)) {
    // Rounding up a significand of all ones wraps to 0: the value is the next power of two.
    if (++top == 0) {
      top = 0x8000000000000000ull;
      ++exponent;
    }
  }
  field = exponent + 16383;
  significand = top;
  // Below field 1 the result would be denormal and rounded at another bit, so the 64-bit rounding
  // above does not apply to it.
  return field >= 1 && field < 0x7FFF;
}

std::mutex print_lock;
std::atomic<int> printed{0};

// The soft results are judged against powl alone. The exact fourth power judges powl itself, so
// from_correct has no effect on the count of differences.
void check(SoftExtended x, Counts& c) {
  const long double v = to_x87(x);
  const SoftExtended p4 = mapconv::geodesy::power_4(x), x4 = from_x87(std::pow(v, 4.0L));
  const SoftExtended p3 = mapconv::geodesy::power_3(x), x3 = from_x87(std::pow(v, 3.0L));
  ++c.checked;
  const bool d4 = !same(p4, x4), d3 = !same(p3, x3);
  c.power_4_differ += d4;
  int field = 0;
  std::uint64_t m = 0;
  if (correct_fourth_power(x, field, m)) {
    // Ordinals of positive normals: consecutive patterns differ by one.
    const auto ordinal = [](int f, std::uint64_t s) {
      // The leading 1 is dropped so that the step to the next exponent is also one:
      // 3FFF:FFFFFFFFFFFFFFFF and 4000:8000000000000000 are neighbours.
      return (static_cast<unsigned __int128>(f) << 63) | (s & 0x7FFFFFFFFFFFFFFFull);
    };
    const unsigned __int128 want = ordinal(field, m), got = ordinal(x4.sign_exponent() & 0x7FFF, x4.significand());
    const unsigned __int128 distance = want > got ? want - got : got - want;
    ++c.from_correct[distance > 3 ? 3 : static_cast<int>(distance)];
  }
  c.power_3_differ += d3;
  // The counter moves only on a difference and is tested before the lock, so once 20 lines are out
  // no thread waits here.
  if ((d4 || d3) && printed.fetch_add(1) < 20) {
    std::lock_guard<std::mutex> hold(print_lock);
    std::printf("  x %04x:%016llx  ^4 soft %04x:%016llx powl %04x:%016llx  ^3 soft %04x:%016llx powl %04x:%016llx\n",
                x.sign_exponent(), static_cast<unsigned long long>(x.significand()), p4.sign_exponent(),
                static_cast<unsigned long long>(p4.significand()), x4.sign_exponent(),
                static_cast<unsigned long long>(x4.significand()), p3.sign_exponent(),
                static_cast<unsigned long long>(p3.significand()), x3.sign_exponent(),
                static_cast<unsigned long long>(x3.significand()));
  }
}

SoftExtended random_pattern(Random& r) {
  const std::uint64_t m = r.next(), e = r.next();
  const auto field = static_cast<std::uint16_t>(e & 0x7FFF);
  // The leading bit is forced on for nonzero fields, as an encoding without it would be an
  // unnormal. Field 0x7FFF stays in, so NaNs are drawn too.
  const std::uint64_t significand = field == 0 ? m : m | 0x8000000000000000ull;  // denormals as they come
  return SoftExtended::from_bits(static_cast<std::uint16_t>(field | (e & 0x8000)), significand);
}

// Uniform over bit patterns, not values, so infinities, NaNs and subnormals come up as well.
SoftExtended random_float(Random& r) { return SoftExtended(std::bit_cast<float>(static_cast<std::uint32_t>(r.next()))); }

// Two floats of any magnitude, or the geodesy's kind: an arc in seconds times sin 1".
SoftExtended random_float_product(Random& r) {
  const std::uint64_t bits = r.next();
  const float a = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
  if ((bits >> 63) != 0) return SoftExtended(a) * SoftExtended(std::bit_cast<float>(static_cast<std::uint32_t>(bits >> 32)));
  // Bit 63 is clear on this path, so bits >> 40 is below 2^23 and the arc runs from 0 to just
  // under 324000 seconds, 90 degrees.
  const float seconds = static_cast<float>(static_cast<double>(bits >> 40) / 16777216.0 * 648000.0);
  // Multiplied as extended numbers, two 24-bit significands need at most 48 bits, so the product
  // is not rounded.
  return SoftExtended(seconds) * SoftExtended(4.8481368e-6f);
}

std::vector<SoftExtended> edge_arguments() {
  std::vector<SoftExtended> v;
  // Some fields sit where x^3 leaves the normal range: 2^5461 (0x5554) cubes to 2^16383, still
  // finite, and 0x5555 overflows; 0x2AAB stays normal and 0x2AAA falls to a denormal.
  const std::uint16_t fields[] = {0x0000, 0x0001, 0x0002, 0x0F00, 0x1000, 0x1001, 0x1555, 0x1556, 0x2AAA, 0x2AAB,
                                  0x3FFE, 0x3FFF, 0x4000, 0x5554, 0x5555, 0x5556, 0x6000, 0x6001, 0x7FFE};
  const std::uint64_t significands[] = {0, 1, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull, 0x8000000000000001ull,
                                        0xFFFFFFFFFFFFFFFFull, 0xB504F333F9DE6484ull, 0xB504F333F9DE6485ull};
  for (std::uint16_t f : fields)
    for (std::uint64_t m : significands)
      for (std::uint16_t sign : {0, 0x8000}) {
        // Only field 0 takes all eight significands; the others take the five with the leading bit
        // set.
        if (f != 0 && (m >> 63) == 0) continue;
        v.push_back(SoftExtended::from_bits(static_cast<std::uint16_t>(f | sign), m));
      }
  // Field 0x7FFF apart: the infinity of each sign, then NaNs with different payloads.
  for (std::uint16_t sign : {0, 0x8000})
    for (std::uint64_t m : {0x8000000000000000ull, 0xC000000000000000ull, 0xC000000000000001ull, 0x8000000000000001ull,
                            0xFFFFFFFFFFFFFFFFull})
      v.push_back(SoftExtended::from_bits(static_cast<std::uint16_t>(0x7FFF | sign), m));
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t per_kind = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 500'000'000ull;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 2;
  Counts totals[kinds];
  for (SoftExtended x : edge_arguments()) check(x, totals[edges]);
  for (int kind = patterns; kind < edges; ++kind) {
    // Sized before any thread starts, so the references the workers take into it stay valid.
    std::vector<Counts> shards(static_cast<std::size_t>(threads));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      // t is copied because the loop changes it; the rest can be references, since the join comes
      // before kind moves on or shards goes away.
      workers.emplace_back([&, t] {
        // The seed depends on kind and thread, so a run repeats exactly only with the same number
        // of threads.
        Random r{0x5EED0000ull + static_cast<std::uint64_t>(kind) * 1000 + static_cast<std::uint64_t>(t)};
        Counts& c = shards[static_cast<std::size_t>(t)];
        // i only shares out the count: 10 arguments over 4 threads go 3, 3, 2, 2.
        for (std::uint64_t i = static_cast<std::uint64_t>(t); i < per_kind; i += static_cast<std::uint64_t>(threads)) {
          const SoftExtended x = kind == patterns ? random_pattern(r) : kind == floats ? random_float(r) : random_float_product(r);
          check(x, c);
        }
      });
    }
    for (std::thread& w : workers) w.join();
    for (const Counts& c : shards) totals[kind].add(c);
  }
  std::uint64_t differ = 0;
  for (int kind = 0; kind < kinds; ++kind) {
    std::printf("%-16s %12llu checked: power_4 differs %llu, power_3 differs %llu\n", kind_names[kind],
                static_cast<unsigned long long>(totals[kind].checked),
                static_cast<unsigned long long>(totals[kind].power_4_differ),
                static_cast<unsigned long long>(totals[kind].power_3_differ));
    std::printf("%-16s powl(x, 4) from the correctly rounded x^4, in ulps: 0: %llu  1: %llu  2: %llu  3 or more: %llu\n", "",
                static_cast<unsigned long long>(totals[kind].from_correct[0]),
                static_cast<unsigned long long>(totals[kind].from_correct[1]),
                static_cast<unsigned long long>(totals[kind].from_correct[2]),
                static_cast<unsigned long long>(totals[kind].from_correct[3]));
    differ += totals[kind].power_4_differ + totals[kind].power_3_differ;
  }
  return differ == 0 ? 0 : 1;
}

#endif
