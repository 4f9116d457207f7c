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
#include <cstring>
#include <string>

namespace mapconv_float_text {

// The shortest digits of a finite, nonzero magnitude and the decimal exponent of the
// first: value = 0.D1D2... * 10^(exponent + 1).
inline void shortest(float value, std::string& digits, int& exponent) {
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
