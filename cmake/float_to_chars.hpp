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
// compared as integers over a common denominator, which fit 128 bits there. False
// outside that range.
inline bool shortest_exact(float value, std::string& digits, int& exponent) {
    using u128 = unsigned __int128;
    if (!(value >= 1e-5f && value < 1e10f)) return false;
    int e2 = 0;
    const float fraction = std::frexp(value, &e2);  // value = fraction * 2^e2, fraction in [0.5, 1)
    const auto m = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
    const int e = e2 - 24;  // value = m * 2^e
    // x = N / Q for the value and the ends of the interval that reads back to it.
    u128 q = 1, n = m, lo = 4 * static_cast<u128>(m) - (m == (1u << 23) ? 1 : 2),
         hi = 4 * static_cast<u128>(m) + 2;
    if (e < 2) {
        q = static_cast<u128>(1) << (2 - e);
        n = 4 * static_cast<u128>(m);
    } else {
        n = static_cast<u128>(m) << e;
        lo <<= (e - 2);
        hi <<= (e - 2);
    }
    const bool inclusive = (m & 1) == 0;  // a tie reads back to the even mantissa
    static constexpr auto powers = [] {
        struct Table {
            u128 value[40];
        } t{};
        t.value[0] = 1;
        for (int i = 1; i < 40; ++i) t.value[i] = t.value[i - 1] * 10;
        return t;
    }();
    auto power = [](int k) { return powers.value[k]; };
    // Compares D * 10^k with N / Q: negative, zero or positive.
    auto compare = [&](u128 d, int k, u128 x) {
        const u128 left = k >= 0 ? d * q * power(k) : d * q;
        const u128 right = k >= 0 ? x : x * power(-k);
        return left < right ? -1 : left > right ? 1 : 0;
    };
    auto inside = [&](u128 d, int k) {
        const int below = compare(d, k, lo), above = compare(d, k, hi);
        return inclusive ? below >= 0 && above <= 0 : below > 0 && above < 0;
    };
    int top = static_cast<int>(std::floor(std::log10(static_cast<double>(value))));
    while (compare(1, top, n) > 0) --top;
    while (compare(1, top + 1, n) <= 0) ++top;
    // The candidates of a length: the decimals of that many digits either side of the
    // value. Once a length has one inside the interval every longer length does (they
    // lie between it and the value), so the shortest is found by halving.
    struct Pick {
        bool found = false;
        u128 d = 0;
        int k = 0;
    };
    auto pick = [&](int precision) {
        Pick result;
        const int k = top - precision + 1;
        const u128 numerator = k >= 0 ? n : n * power(-k);
        const u128 denominator = k >= 0 ? q * power(k) : q;
        u128 floor, remainder;
        if ((numerator >> 64) == 0) {  // a 64-bit division where it fits: much the faster
            const auto a = static_cast<std::uint64_t>(numerator), b = static_cast<std::uint64_t>(denominator);
            floor = a / b;
            remainder = a % b;
        } else {
            floor = numerator / denominator;
            remainder = numerator % denominator;
        }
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
    if (!best.found) return false;  // not reached: nine digits always read back
    while (shortest_length < longest) {
        const int middle = (shortest_length + longest) / 2;
        const Pick p = pick(middle);
        if (p.found) {
            best = p;
            longest = middle;
        } else {
            shortest_length = middle + 1;
        }
    }
    auto d = static_cast<std::uint64_t>(best.d);  // at most ten digits
    int k10 = best.k;
    while (d % 10 == 0 && d >= 10) {
        d /= 10;
        ++k10;
    }
    digits.clear();
    for (; d > 0; d /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(d % 10)));
    exponent = k10 + static_cast<int>(digits.size()) - 1;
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

inline std::to_chars_result put(char* first, char* last, float value, int kind) {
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
