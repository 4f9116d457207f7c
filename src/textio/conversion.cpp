#include "textio/conversion.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "geodesy/arithmetic.hpp"

namespace textio {
namespace {

// ---- the precisions of a real reply ----

// The decimal scaling is evaluated in the extended type of the machine (the x87's, or
// the portable one with the same bits); to_double is its first rounding, to_float the
// stored value.
using mapconv::geodesy::Extended;
template <class X>
double to_double(X v) { return static_cast<double>(v); }
inline float to_float(double v) { return static_cast<float>(v); }

// The double just above the largest float: anything beyond it is out of range, even
// though some of it would still round down to the largest float.
constexpr double largest_real = 3.402823466385289e38;
static_assert(std::bit_cast<std::uint64_t>(largest_real) == 0x47EFFFFFE0000001);
static_assert(std::bit_cast<std::uint64_t>(static_cast<double>(std::numeric_limits<float>::max())) ==
              0x47EFFFFFE0000000);

constexpr std::size_t longest_real_text = 100;
constexpr int significant_digits = 18;
constexpr int exponent_limit = 100000;  // beyond every threshold below; keeps the sum an int

// 10^0..10^27: every one is exact in a 64-bit significand (5^27 < 2^64 <= 5^28), so one
// multiplication or division by it rounds the true product once.
constexpr int exact_power_limit = 27;
// Built by repeated multiplication, each product exact, so every machine has the same.
template <class X>
const std::array<X, exact_power_limit + 1>& exact_powers_of_ten() {
    static const std::array<X, exact_power_limit + 1> powers = [] {
        std::array<X, exact_power_limit + 1> table{};
        X p(1);
        for (X& entry : table) {
            entry = p;
            p = p * X(10);
        }
        return table;
    }();
    return powers;
}

// With at most 18 digits, a value n * 10^k (n >= 1) is beyond the float range for
// k > 38 (at least 1e39) and rounds to zero for k < -63 (below 1e-46, under half the
// smallest denormal 2^-149).
constexpr int largest_scale = 38;
constexpr int smallest_scale = -63;

// 64 bits fit the extended significand: exact.
template <class X>
X from_uint64(std::uint64_t v) {
    if constexpr (std::is_same_v<X, mapconv::geodesy::SoftExtended>) {
        return mapconv::geodesy::SoftExtended::from_uint64(v);
    } else {
        return static_cast<X>(v);
    }
}

// ---- an unsigned integer wide enough for 10^18 * 2^340, for the scales beyond 10^27 ----

class Natural {
public:
    static constexpr int limbs = 16;  // 512 bits

    explicit Natural(std::uint64_t value = 0) {
        limb_[0] = static_cast<std::uint32_t>(value);
        limb_[1] = static_cast<std::uint32_t>(value >> 32);
    }
    void multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& l : limb_) {
            const std::uint64_t product = std::uint64_t{l} * factor + carry;
            l = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
    }
    void shift_left(int bits) {
        for (; bits >= 32; bits -= 32) {
            for (int i = limbs - 1; i > 0; --i) limb_[i] = limb_[i - 1];
            limb_[0] = 0;
        }
        if (bits == 0) return;
        for (int i = limbs - 1; i > 0; --i) {
            limb_[i] = limb_[i] << bits | limb_[i - 1] >> (32 - bits);
        }
        limb_[0] <<= bits;
    }
    int bit_length() const {
        for (int i = limbs - 1; i >= 0; --i) {
            if (limb_[i] != 0) return i * 32 + std::bit_width(limb_[i]);
        }
        return 0;
    }
    bool bit(int index) const { return (limb_[index / 32] >> (index % 32) & 1) != 0; }
    void set_bit(int index) { limb_[index / 32] |= std::uint32_t{1} << (index % 32); }
    bool any_below(int index) const {  // any bit under position index
        for (int i = 0; i < index / 32; ++i) {
            if (limb_[i] != 0) return true;
        }
        return index % 32 != 0 && (limb_[index / 32] & ((std::uint32_t{1} << (index % 32)) - 1)) != 0;
    }
    std::uint64_t bits_from(int index) const {  // the 64 bits from position index up
        std::uint64_t out = 0;
        for (int i = 0; i < 64; ++i) {
            if (index + i < limbs * 32 && bit(index + i)) out |= std::uint64_t{1} << i;
        }
        return out;
    }
    bool is_zero() const { return bit_length() == 0; }
    friend bool operator>=(const Natural& a, const Natural& b) {
        for (int i = limbs - 1; i >= 0; --i) {
            if (a.limb_[i] != b.limb_[i]) return a.limb_[i] > b.limb_[i];
        }
        return true;
    }
    Natural& operator-=(const Natural& b) {  // needs *this >= b
        std::int64_t borrow = 0;
        for (int i = 0; i < limbs; ++i) {
            std::int64_t d = std::int64_t{limb_[i]} - b.limb_[i] - borrow;
            borrow = d < 0;
            limb_[i] = static_cast<std::uint32_t>(d + (borrow << 32));
        }
        return *this;
    }

private:
    std::array<std::uint32_t, limbs> limb_{};
};

// q * 2^exponent, where bits of q beyond the 64 kept (and a non-zero remainder below q,
// `inexact`) round to nearest, ties to even: the one rounding of the extended step.
template <class X>
X round_to_extended(const Natural& q, bool inexact, int exponent) {
    using std::ldexp;
    const int length = q.bit_length();
    if (length <= 64) return ldexp(from_uint64<X>(q.bits_from(0)), exponent);
    int dropped = length - 64;
    std::uint64_t kept = q.bits_from(dropped);
    const bool half = q.bit(dropped - 1);
    const bool beyond_half = inexact || q.any_below(dropped - 1);
    if (half && (beyond_half || (kept & 1) != 0)) {
        if (++kept == 0) {  // carried out of the 64 bits
            kept = std::uint64_t{1} << 63;
            ++dropped;
        }
    }
    return ldexp(from_uint64<X>(kept), exponent + dropped);
}

// n * 10^scale rounded once to extended precision, for smallest_scale <= scale <= largest_scale.
template <class X>
X scale_by_ten(std::uint64_t n, int scale) {
    if (scale >= 0 && scale <= exact_power_limit) {
        return from_uint64<X>(n) * exact_powers_of_ten<X>()[scale];
    }
    if (scale < 0 && -scale <= exact_power_limit) {
        return from_uint64<X>(n) / exact_powers_of_ten<X>()[-scale];
    }
    // Beyond 10^27 no power of ten is exact in extended precision: work on integers.
    Natural power(1);
    for (int i = 0; i < (scale < 0 ? -scale : scale); ++i) power.multiply(10);
    Natural value(n);
    if (scale > 0) {
        for (int i = 0; i < scale; ++i) value.multiply(10);
        return round_to_extended<X>(value, false, 0);
    }
    // n / 10^-scale: a quotient of at least 67 bits, so a rounding bit and a sticky remainder.
    const int shift = 66 + power.bit_length();
    value.shift_left(shift);
    Natural quotient;
    Natural remainder;
    for (int i = value.bit_length() - 1; i >= 0; --i) {
        remainder.shift_left(1);
        if (value.bit(i)) remainder.set_bit(0);
        if (remainder >= power) {
            remainder -= power;
            quotient.set_bit(i);
        }
    }
    return round_to_extended<X>(quotient, !remainder.is_zero(), -shift);
}

// The shortcut of the common replies, n below 2^53 and 10^|scale| at most 10^22: both are
// exact doubles, so one operation gives the double d nearest the true value v, within
// half a double step. The extended step lies within 2^-64 |v| of v and its double within
// half a step of that; a float half-way is a double, so when it is more than about one
// step from d, all three lie strictly on d's side of it and store d's float. Nearer (and
// beyond these bounds) the extended steps decide. Within the bounds v is at least 1e-22
// and below 2^53 * 1e22 < 3.4e38: a normal float, never out of range.
constexpr int shortcut_power_limit = 22;
constexpr std::uint64_t shortcut_digits_limit = std::uint64_t{1} << 53;
constexpr std::array<double, shortcut_power_limit + 1> double_powers_of_ten = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool scale_in_double(std::uint64_t n, int scale, float& value) {
    if (n >= shortcut_digits_limit || scale < -shortcut_power_limit ||
        scale > shortcut_power_limit) {
        return false;
    }
    const double d = scale < 0 ? static_cast<double>(n) / double_powers_of_ten[-scale]
                               : static_cast<double>(n) * double_powers_of_ten[scale];
    // The 29 bits of d below a float's significand, in double steps: a float half-way
    // is 2^28 of them. Kept at least four steps away, twice what the bounds need.
    constexpr std::int64_t half_way = std::int64_t{1} << 28;
    const auto low = static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(d) & 0x1FFFFFFF);
    if (low - half_way <= 3 && half_way - low <= 3) return false;
    value = static_cast<float>(d);
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits 0..9 and letters A..Z in either case as 0..35; anything else is no digit.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return 99;
}

}  // namespace

Converted<std::int32_t> integer_from_text(std::string_view text) {
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    std::size_t i = 0;
    std::int64_t radix = 10;
    for (;;) {
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            ++i;
        }
        std::int64_t magnitude = 0;
        for (; i < text.size() && digit_value(text[i]) < radix; ++i) {
            magnitude = magnitude * radix + digit_value(text[i]);
            if (magnitude > largest) return {0, Error::integer_overflow};
        }
        const std::int64_t number = negative ? -magnitude : magnitude;
        if (i < text.size() && text[i] == '#') {
            if (radix != 10) return {0, Error::radix_sign};
            radix = i == 0 ? 16 : number;
            if (radix < 2 || radix > 36) return {0, Error::radix_range};
            ++i;
            continue;
        }
        if (i < text.size()) return {0, Error::integer_leftover};
        return {static_cast<std::int32_t>(number), Error::none};
    }
}

namespace {

// The float stored for the kept digits times 10^scale. Without any digit the mantissa
// is zero, and +0 whatever its sign: there is no number to carry one.
template <class X>
Converted<float> stored_real(bool negative, bool any_digit, std::uint64_t digits, int scale, bool shortcut) {
    const float zero = negative && any_digit ? -0.0f : 0.0f;
    if (digits == 0) return {zero, Error::none};  // no digit, or zeros only: whatever the exponent
    if (scale > largest_scale) return {0, Error::real_range};
    if (scale < smallest_scale) return {zero, Error::none};

    if (float value = 0; shortcut && scale_in_double(digits, scale, value)) {
        return {negative ? -value : value, Error::none};
    }
    const double rounded = to_double(scale_by_ten<X>(digits, scale));
    if (rounded > largest_real) return {0, Error::real_range};
    const float value = to_float(rounded);
    return {negative ? -value : value, Error::none};
}

// The common reply: a sign, then digits with at most one point among them and nothing
// else, 18 digits at most. All of them are kept, leading zeros adding nothing, so the
// mantissa is the digits read as one integer and the scale minus those after the point,
// as the full reading finds them. False for any other text.
bool read_plain_decimal(std::string_view text, bool& negative, std::uint64_t& digits, int& scale) {
    std::size_t i = 0;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::size_t count = 0;
    std::size_t point = text.size();
    std::uint64_t n = 0;
    for (; i < text.size(); ++i) {
        const auto d = static_cast<unsigned>(text[i] - '0');
        if (d < 10) {
            n = n * 10 + d;
            ++count;
        } else if (text[i] == '.' && point == text.size()) {
            point = i;
        } else {
            return false;
        }
    }
    if (count == 0 || count > significant_digits) return false;
    digits = n;
    scale = point == text.size() ? 0 : -static_cast<int>(text.size() - point - 1);
    return true;
}

// Both readings of a real reply: with the shortcut, or every scaling in extended precision.
template <class X>
Converted<float> read_real(std::string_view text, bool shortcut) {
    if (text.size() > longest_real_text) return {0, Error::real_leftover};
    bool plain_negative = false;
    std::uint64_t plain_digits = 0;
    int plain_scale = 0;
    if (shortcut && read_plain_decimal(text, plain_negative, plain_digits, plain_scale)) {
        return stored_real<X>(plain_negative, true, plain_digits, plain_scale, true);
    }
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    // Mantissa: the first 18 significant digits as an integer; the later ones are
    // dropped, not rounded, and only move the decimal point.
    std::uint64_t digits = 0;
    int kept = 0;
    int point_shift = 0;  // power of ten that the kept digits stand for
    bool any_digit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (is_digit(c)) {
            any_digit = true;
            if (kept == 0 && c == '0') {
                if (point) --point_shift;
            } else if (kept < significant_digits) {
                digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
                ++kept;
                if (point) --point_shift;
            } else if (!point) {
                ++point_shift;
            }
        } else if (c == '.') {
            if (!point) {
                point = true;
            } else if (any_digit) {
                break;  // ends the mantissa; left over below
            } else {
                return {0, Error::real_point};
            }
        } else {
            break;
        }
    }

    int exponent = 0;
    if (i < text.size()) {
        const char c = text[i];
        const bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
        if (letter || c == '+' || c == '-') {
            ++i;
            bool exponent_negative = c == '-';
            if (letter && i < text.size() && (text[i] == '+' || text[i] == '-')) {
                exponent_negative = text[i] == '-';
                ++i;
            }
            if (i == text.size() || !is_digit(text[i])) return {0, Error::real_leftover};
            for (; i < text.size() && is_digit(text[i]); ++i) {
                if (exponent < exponent_limit) exponent = exponent * 10 + (text[i] - '0');
            }
            if (exponent_negative) exponent = -exponent;
        }
    }
    if (i < text.size()) return {0, Error::real_leftover};

    return stored_real<X>(negative, any_digit, digits, exponent + point_shift, shortcut);
}

}  // namespace

Converted<float> real_from_text(std::string_view text) { return read_real<Extended>(text, true); }

Converted<float> real_from_digits(bool negative, std::uint64_t digits, int scale) {
    // What read_real does after read_plain_decimal: the same kept digits and scale.
    return stored_real<Extended>(negative, true, digits, scale, true);
}

Converted<float> real_from_text_extended(std::string_view text) { return read_real<Extended>(text, false); }

Converted<float> real_from_text_portable(std::string_view text) {
    return read_real<mapconv::geodesy::SoftExtended>(text, false);
}

Converted<std::int32_t> integer_from_value(std::string_view kept, std::size_t length) {
    // Past the kept characters nothing can be read: they are left over.
    if (length > value_capacity) return {0, Error::integer_leftover};
    return integer_from_text(kept);
}

Converted<float> real_from_value(std::string_view kept, std::size_t length) {
    if (length > value_capacity) return {0, Error::real_leftover};  // beyond 100 anyway
    return real_from_text(kept);
}

}  // namespace textio
