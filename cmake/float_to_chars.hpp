// std::to_chars of a float, shortest round-trip text, for the libc++ 13 of Debian's
// emscripten, which has only the integer forms. The text is the one libstdc++ writes:
// the fewest significant digits that read back to the same float (the nearest such
// digits when several), in fixed or scientific form, fixed on a tie in length.
// tools/web/check_float_text.cpp compares it with libstdc++'s over sampled floats.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>

namespace mapconv_float_text {

// Exact shortest digits where the float is between 1e-5 and 1e10, the fixed range of the
// records: the float is m * 2^e, its rounding interval and every decimal candidate are
// compared as integers over a common denominator, in 64 bits. False outside that range,
// or where a product would not fit (then the caller takes the slow way).
inline bool shortest_exact(float value, std::string& digits, int& exponent) {
    using u64 = std::uint64_t;
    if (!(value >= 1e-5f && value < 1e10f)) return false;
    const auto bits = __builtin_bit_cast(std::uint32_t, value);
    const auto m = static_cast<u64>((bits & 0x7FFFFF) | 0x800000);  // normal throughout the range
    const int e = static_cast<int>((bits >> 23) & 0xFF) - 150;         // value = m * 2^e
    // x = N / Q for the value and the ends of the interval that reads back to it.
    u64 q = 1, n = m, lo = 4 * m - (m == (1u << 23) ? 1 : 2), hi = 4 * m + 2;
    if (e < 2) {
        q = u64{1} << (2 - e);
        n = 4 * m;
    } else {
        n = m << e;
        lo <<= (e - 2);
        hi <<= (e - 2);
    }
    const bool inclusive = (m & 1) == 0;  // a tie reads back to the even mantissa
    static constexpr u64 powers[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
                                     10000000ull, 100000000ull, 1000000000ull, 10000000000ull,
                                     100000000000ull, 1000000000000ull, 10000000000000ull,
                                     100000000000000ull, 1000000000000000ull};
    bool overflow = false;
    auto times = [&](u64 a, u64 b) {
        u64 r = 0;
        overflow = overflow || __builtin_mul_overflow(a, b, &r);
        return r;
    };
    auto power = [&](int k) {
        if (k < 0 || k > 15) {
            overflow = true;
            return u64{1};
        }
        return powers[k];
    };
    // Compares D * 10^k with N / Q: negative, zero or positive.
    auto compare = [&](u64 d, int k, u64 x) {
        const u64 left = k >= 0 ? times(times(d, q), power(k)) : times(d, q);
        const u64 right = k >= 0 ? x : times(x, power(-k));
        return left < right ? -1 : left > right ? 1 : 0;
    };
    auto inside = [&](u64 d, int k) {
        const int below = compare(d, k, lo), above = compare(d, k, hi);
        return inclusive ? below >= 0 && above <= 0 : below > 0 && above < 0;
    };
    // The decimal exponent of the first digit: from the binary one, then made exact.
    int top = ((e + 23) * 30103) / 100000 - 1;
    while (compare(1, top, n) > 0) --top;
    while (compare(1, top + 1, n) <= 0) ++top;
    // The candidates of a length: the decimals of that many digits either side of the
    // value. Once a length has one inside the interval every longer length does (they
    // lie between it and the value), so the shortest is found by halving.
    struct Pick {
        bool found = false;
        u64 d = 0;
        int k = 0;
    };
    auto pick = [&](int precision) {
        Pick result;
        const int k = top - precision + 1;
        const u64 numerator = k >= 0 ? n : times(n, power(-k));
        const u64 denominator = k >= 0 ? times(q, power(k)) : q;
        if (overflow) return result;
        const u64 floor = numerator / denominator, remainder = numerator % denominator;
        const bool low_in = floor > 0 && inside(floor, k);
        const bool high_in = remainder != 0 && inside(floor + 1, k);
        if (!low_in && !high_in) return result;
        result.found = true;
        result.k = k;
        result.d = floor;
        if (high_in && (!low_in || 2 * remainder > denominator ||
                        (2 * remainder == denominator && (floor & 1) != 0))) {
            result.d = floor + 1;
        }
        return result;
    };
    int shortest_length = 1, longest = 9;
    Pick best = pick(longest);
    while (!overflow && best.found && shortest_length < longest) {
        const int middle = (shortest_length + longest) / 2;
        const Pick p = pick(middle);
        if (p.found) {
            best = p;
            longest = middle;
        } else {
            shortest_length = middle + 1;
        }
    }
    if (overflow || !best.found) return false;
    u64 d = best.d;
    int k10 = best.k;
    while (d % 10 == 0 && d >= 10) {
        d /= 10;
        ++k10;
    }
    char text[24];
    int length = 0;
    for (; d > 0; d /= 10) text[length++] = static_cast<char>('0' + static_cast<int>(d % 10));
    digits.assign(std::string::size_type(length), '0');
    for (int i = 0; i < length; ++i) digits[static_cast<std::size_t>(i)] = text[length - 1 - i];
    exponent = k10 + length - 1;
    return true;
}

// The shortest digits of a finite, nonzero magnitude and the decimal exponent of the
// first: value = D1.D2D3... * 10^exponent. Outside the exact range, by trying each
// length through the C library's correctly rounded printf and strtof.
inline void shortest(float value, std::string& digits, int& exponent) {
    if (shortest_exact(value, digits, exponent)) return;
    for (int precision = 1; precision <= 9; ++precision) {
        char text[48];
        std::snprintf(text, sizeof text, "%.*e", precision - 1, static_cast<double>(value));
        std::string d;
        const char* p = text;
        for (; *p != 'e'; ++p) {
            if (*p >= '0' && *p <= '9') d += *p;
        }
        const int e = std::atoi(p + 1);
        // The nearest digits of this length, and the next ones on either side: where the
        // float's interval is lopsided (a power of two) only the far side may read back.
        const long long m = std::atoll(d.c_str());
        for (const long long candidate : {m, m - 1, m + 1}) {
            if (candidate <= 0) continue;
            std::string c = std::to_string(candidate);
            int ce = e + static_cast<int>(c.size()) - precision;
            char back[64];
            std::snprintf(back, sizeof back, "%se%d", c.c_str(), ce - static_cast<int>(c.size()) + 1);
            if (std::strtof(back, nullptr) == value) {
                while (c.size() > 1 && c.back() == '0') {
                    c.pop_back();
                }
                digits = c;
                exponent = ce;
                return;
            }
        }
    }
    digits = "0";  // not reached for a finite float: nine digits always read back
    exponent = 0;
}

inline std::string scientific(const std::string& digits, int exponent) {
    std::string s(1, digits[0]);
    if (digits.size() > 1) s += '.' + digits.substr(1);
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return s + e;
}

// An integer is written exactly, as libstdc++ does, not as its digits padded with zeros.
inline std::string fixed(float magnitude, const std::string& digits, int exponent) {
    const int length = static_cast<int>(digits.size());
    if (exponent < 0) return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    if (exponent >= length - 1) {
        if (magnitude < 1e19f) return std::to_string(static_cast<std::uint64_t>(magnitude));
        char text[64];
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(magnitude));
        return text;
    }
    return digits.substr(0, static_cast<std::size_t>(exponent + 1)) + '.' +
           digits.substr(static_cast<std::size_t>(exponent + 1));
}

// kind: 0 the shorter form, 1 fixed, 2 scientific.
inline std::string text(float value, int kind) {
    std::string sign = std::signbit(value) ? "-" : "";
    if (std::isnan(value)) return sign + "nan";
    if (std::isinf(value)) return sign + "inf";
    if (value == 0) return sign + (kind == 2 ? "0e+00" : "0");
    std::string digits;
    int exponent = 0;
    shortest(std::fabs(value), digits, exponent);
    if (kind == 1) return sign + fixed(std::fabs(value), digits, exponent);
    if (kind == 2) return sign + scientific(digits, exponent);
    std::string f = fixed(std::fabs(value), digits, exponent), s = scientific(digits, exponent);
    return sign + (f.size() <= s.size() ? f : s);
}

// Writes the text at first. Over the exact range without a string on the heap: the
// records write millions of these.
inline std::to_chars_result put(char* first, char* last, float value, int kind) {
    const float magnitude = std::fabs(value);
    std::string digits;  // short enough to stay in the string itself
    int exponent = 0;
    if (kind != 2 && shortest_exact(magnitude, digits, exponent)) {
        const int length = static_cast<int>(digits.size());
        const int fixed_length = exponent < 0 ? length + 1 - exponent
                                 : exponent >= length - 1 ? exponent + 1
                                                          : length + 1;
        const int scientific_length = length + (length > 1 ? 1 : 0) + 4;
        if (kind == 1 || fixed_length <= scientific_length) {
            char text[48];
            char* at = text;
            if (std::signbit(value)) *at++ = '-';
            if (exponent < 0) {
                *at++ = '0';
                *at++ = '.';
                for (int i = 0; i < -exponent - 1; ++i) *at++ = '0';
                for (char c : digits) *at++ = c;
            } else if (exponent >= length - 1) {  // an integer, exactly
                at = std::to_chars(at, text + sizeof text, static_cast<std::uint64_t>(magnitude)).ptr;
            } else {
                for (int i = 0; i < length; ++i) {
                    if (i == exponent + 1) *at++ = '.';
                    *at++ = digits[static_cast<std::size_t>(i)];
                }
            }
            const auto size = static_cast<std::size_t>(at - text);
            if (static_cast<std::size_t>(last - first) < size) return {last, std::errc::value_too_large};
            std::memcpy(first, text, size);
            return {first + size, std::errc{}};
        }
    }
    const std::string t = text(value, kind);
    if (static_cast<std::size_t>(last - first) < t.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, t.data(), t.size());
    return {first + t.size(), std::errc{}};
}

}  // namespace mapconv_float_text

#if defined(__EMSCRIPTEN__) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {
inline to_chars_result to_chars(char* first, char* last, float value) {
    return mapconv_float_text::put(first, last, value, 0);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format format) {
    return mapconv_float_text::put(first, last, value,
                                   format == chars_format::fixed        ? 1
                                   : format == chars_format::scientific ? 2
                                                                        : 0);
}
}  // namespace std
#endif
