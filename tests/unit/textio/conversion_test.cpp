// The integer and real rules of a value text, and the run-time error report.
#include "textio/conversion.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "textio/errors.hpp"

namespace {

using textio::Error;

struct IntegerCase {
    const char* text;
    std::int32_t value;
    Error error;
};

TEST(IntegerFromText, SignsRadixAndLimits) {
    const IntegerCase cases[] = {
        {"17", 17, Error::none},
        {"+17", 17, Error::none},
        {"017", 17, Error::none},
        {"-0", 0, Error::none},
        {"-", 0, Error::none},  // a lone sign
        {"+", 0, Error::none},
        {"-45", -45, Error::none},
        {"2147483647", 2147483647, Error::none},
        {"-2147483647", -2147483647, Error::none},
        {"2147483648", 0, Error::integer_overflow},
        {"-2147483648", 0, Error::integer_overflow},  // the magnitude is what counts
        {"99999999999", 0, Error::integer_overflow},
        {"12.5", 0, Error::integer_leftover},
        {"1e3", 0, Error::integer_leftover},
        {"abc", 0, Error::integer_leftover},
        {"5-", 0, Error::integer_leftover},
        {"--5", 0, Error::integer_leftover},
        {"16#FF", 255, Error::none},
        {"16#ff", 255, Error::none},
        {"#ff", 255, Error::none},  // a number sign first means radix 16
        {"2#101", 5, Error::none},
        {"36#zZ", 35 * 36 + 35, Error::none},
        {"16#-ff", -255, Error::none},
        {"16#", 0, Error::none},
        {"16#7FFFFFFF", 2147483647, Error::none},
        {"16#80000000", 0, Error::integer_overflow},
        {"99999999999#1", 0, Error::integer_overflow},  // in the radix too
        {"1#0", 0, Error::radix_range},
        {"37#0", 0, Error::radix_range},
        {"-16#ff", 0, Error::radix_range},
        {"+#1", 0, Error::radix_range},  // the radix is the lone sign, 0
        {"8#9", 0, Error::integer_leftover},
        {"2#102", 0, Error::integer_leftover},
        {"16#1#0", 0, Error::radix_sign},
        {"##1", 0, Error::radix_sign},
        {"10#16#ff", 255, Error::none},  // under radix 10 a number sign sets the radix again
    };
    for (const IntegerCase& c : cases) {
        const auto result = textio::integer_from_text(c.text);
        EXPECT_EQ(result.error, c.error) << c.text;
        if (c.error == Error::none) {
            EXPECT_EQ(result.value, c.value) << c.text;
        }
    }
}

struct RealCase {
    const char* text;
    std::uint32_t bits;  // of the stored float
    Error error;
};

TEST(RealFromText, FormsLimitsAndRounding) {
    // Bits from the IEEE single format; where the rule and strtof part, the comment says so.
    const RealCase cases[] = {
        {"45.5", 0x42360000, Error::none},
        {"-75.25", 0xC2968000, Error::none},
        {"0.1", 0x3DCCCCCD, Error::none},
        {"1.5d2", 0x43160000, Error::none},  // 150
        {"1.5D2", 0x43160000, Error::none},
        {"1.5E+2", 0x43160000, Error::none},
        {"1.5e-2", 0x3C75C28F, Error::none},
        {"1.5+2", 0x43160000, Error::none},  // a bare exponent sign
        {"1.5-2", 0x3C75C28F, Error::none},  // 0.015
        {"1.", 0x3F800000, Error::none},
        {".5", 0x3F000000, Error::none},
        {".", 0x00000000, Error::none},
        {"-", 0x00000000, Error::none},  // a lone sign: no digit, no number to carry it
        {"-.", 0x00000000, Error::none},
        {"-0", 0x80000000, Error::none},  // a digit: the sign is kept on the zero
        {"-.0e5", 0x80000000, Error::none},
        {"e5", 0x00000000, Error::none},
        {"-e5", 0x00000000, Error::none},
        {"0e99999", 0x00000000, Error::none},
        {"1e-50", 0x00000000, Error::none},
        {"-1e-50", 0x80000000, Error::none},
        {"1.4e-45", 0x00000001, Error::none},   // the smallest denormal
        {"7.1e-46", 0x00000001, Error::none},   // just above half of it
        {"7e-46", 0x00000000, Error::none},     // just below
        {"1.1754942e-38", 0x007FFFFF, Error::none},
        {"3.4028234e38", 0x7F7FFFFF, Error::none},
        {"-3.4028234e38", 0xFF7FFFFF, Error::none},
        {"3.4028235e38", 0, Error::real_range},  // strtof rounds it to the largest float
        {"-3.4028235e38", 0, Error::real_range},
        // The double just above the largest float is the last one accepted; the next is not.
        {"3.402823466385289e38", 0x7F7FFFFF, Error::none},
        {"3.4028234663852894e38", 0, Error::real_range},
        {"1e39", 0, Error::real_range},
        {"1e99999999999", 0, Error::real_range},
        {"0.000000000000000000000000000000000000001e39", 0x3F800000, Error::none},
        // 1 + 2^-24 is the half between 1 and the next float: slightly above it, the
        // extended value rounds to exactly the half as a double, and the half goes to even.
        // strtof gives 0x3F800001 for both.
        {"1.00000005960464478", 0x3F800000, Error::none},
        // The 19th digit is dropped, not rounded: ...4488|69 stays under the double's
        // half-way, while ...4489 would be past it.
        {"1.0000000596046448869", 0x3F800000, Error::none},
        {"1.0000000596046449", 0x3F800001, Error::none},
        {"123456789012345678999999", 0x65D124D9, Error::none},  // 1.23456789012345678e23
        {"abc", 0, Error::real_leftover},
        {"1.5e", 0, Error::real_leftover},
        {"1.5e+", 0, Error::real_leftover},
        {"1.5+", 0, Error::real_leftover},
        {"1.5.2", 0, Error::real_leftover},
        {"1.5e2.", 0, Error::real_leftover},
        {"1.5e2x", 0, Error::real_leftover},
        {"1,5", 0, Error::real_leftover},
        {"..5", 0, Error::real_point},
        {"-..", 0, Error::real_point},
        {"16#ff", 0, Error::real_leftover},
    };
    for (const RealCase& c : cases) {
        const auto result = textio::real_from_text(c.text);
        EXPECT_EQ(result.error, c.error) << c.text;
        if (c.error == Error::none) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(result.value), c.bits) << c.text;
        }
    }
}

TEST(RealFromText, HundredCharactersAtMost) {
    const std::string hundred = "1." + std::string(98, '0');
    EXPECT_EQ(textio::real_from_text(hundred).error, Error::none);
    EXPECT_EQ(textio::real_from_text(hundred).value, 1.0f);
    EXPECT_EQ(textio::real_from_text(hundred + "0").error, Error::real_leftover);
}

// The extended step checked against glibc's strtold, which rounds a decimal string
// correctly to extended precision: given the first 18 digits, both must produce the same
// extended value, and the double and float roundings follow from it.
TEST(RealFromText, AgreesWithCorrectlyRoundedExtendedOnTheFirst18Digits) {
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<int> length_of(1, 24);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> exponent_of(-80, 45);
    for (int trial = 0; trial < 20000; ++trial) {
        const int length = length_of(random);
        std::string digits(1, static_cast<char>('1' + digit(random) % 9));
        while (static_cast<int>(digits.size()) < length) digits += static_cast<char>('0' + digit(random));
        const int exponent = exponent_of(random);
        std::uniform_int_distribution<int> point_of(0, length);
        const int point = point_of(random);  // digits after the decimal point
        const std::string text = digits.substr(0, length - point) + "." +
                                 digits.substr(length - point) + "e" + std::to_string(exponent);

        const int kept = std::min(length, 18);
        const std::string truncated =
            digits.substr(0, kept) + "e" + std::to_string(exponent - point + (length - kept));
        const double rounded = static_cast<double>(std::strtold(truncated.c_str(), nullptr));

        const auto result = textio::real_from_text(text);
        if (rounded > 3.402823466385289e38) {
            EXPECT_EQ(result.error, Error::real_range) << text;
        } else {
            ASSERT_EQ(result.error, Error::none) << text;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(result.value),
                      std::bit_cast<std::uint32_t>(static_cast<float>(rounded)))
                << text;
        }
    }
}

// Replies crafted to lie next to the double half-way just beside a float half-way, where
// the extended rounding alone decides which float is stored: 18 digits nearest to
// (float half-way +- half a double step), printed by glibc, which prints exactly.
TEST(RealFromText, NearFloatHalfWaysTheExtendedStepDecides) {
    // The reference is the x87's own reading; elsewhere the expected-bits file carries it.
    if (std::numeric_limits<long double>::digits != 64) GTEST_SKIP() << "needs the x87's long double";
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> float_bits(0x00000001, 0x7F7FFFFE);
    int sensitive = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const float below = std::bit_cast<float>(float_bits(random));
        const float above = std::nextafter(below, std::numeric_limits<float>::infinity());
        const double half_way = (static_cast<double>(below) + above) / 2;  // exact
        const double side = trial % 2 == 0 ? 1e308 : -1e308;
        const long double target =
            (static_cast<long double>(half_way) + std::nextafter(half_way, side)) / 2;  // exact
        char text[64];
        std::snprintf(text, sizeof text, "%.17Le", target);
        const long double extended = std::strtold(text, nullptr);
        const double rounded = static_cast<double>(extended);
        const float expected = static_cast<float>(rounded);
        // Whether one extended step either way would have stored another float.
        const long double next = std::nextafter(extended, static_cast<long double>(side));
        const long double previous = std::nextafter(extended, -static_cast<long double>(side));
        if (static_cast<float>(static_cast<double>(next)) != expected ||
            static_cast<float>(static_cast<double>(previous)) != expected) {
            ++sensitive;
        }
        const auto result = textio::real_from_text(text);
        ASSERT_EQ(result.error, Error::none) << text;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(result.value), std::bit_cast<std::uint32_t>(expected))
            << text;
        // The portable extended type must store the same float without the x87.
        const auto portable = textio::real_from_text_portable(text);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(portable.value), std::bit_cast<std::uint32_t>(expected))
            << text;
    }
    EXPECT_GT(sensitive, 100);  // the construction does reach the cases it is for
}

// The double shortcut of real_from_text, and the portable extended type, against the
// extended reading that defines them, on replies as people and programs write them: any
// number of digits, a point anywhere, signs, exponents, leading zeros.
TEST(RealFromText, ShortcutAgreesWithTheExtendedReadingOnRandomReplies) {
    std::mt19937_64 random(1866);
    std::uniform_int_distribution<int> length_of(1, 19);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> exponent_of(-30, 30);
    std::uniform_int_distribution<int> shape(0, 7);
    for (int trial = 0; trial < 400000; ++trial) {
        const int length = length_of(random);
        std::string digits;
        for (int i = 0; i < length; ++i) digits += static_cast<char>('0' + digit(random));
        std::uniform_int_distribution<int> point_of(0, length);
        const int point = point_of(random);
        const int form = shape(random);
        std::string text = form == 0 ? "-" : form == 1 ? "+" : "";
        text += digits.substr(0, point);
        if (form != 2) text += "." + digits.substr(point);
        if (form >= 5) text += (form == 5 ? "e" : form == 6 ? "D" : "") + std::to_string(exponent_of(random));
        const auto fast = textio::real_from_text(text);
        const auto exact = textio::real_from_text_extended(text);
        const auto portable = textio::real_from_text_portable(text);
        ASSERT_EQ(fast.error, exact.error) << text;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.value), std::bit_cast<std::uint32_t>(exact.value))
            << text;
        ASSERT_EQ(portable.error, exact.error) << text;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(portable.value), std::bit_cast<std::uint32_t>(exact.value))
            << text;
    }
}

// Short decimals next to the half-way between two floats, where the float depends on the
// last double steps: the shortcut must store the extended reading's float or leave it.
TEST(RealFromText, ShortcutAgreesWithTheExtendedReadingNearFloatHalfWays) {
    std::mt19937 random(1984);
    std::uniform_int_distribution<std::uint32_t> float_bits(0x1A000000, 0x7E800000);  // 1e-22..8e37
    int beside = 0;
    for (int trial = 0; trial < 100000; ++trial) {
        const float below = std::bit_cast<float>(float_bits(random));
        const float above = std::nextafter(below, std::numeric_limits<float>::infinity());
        const double half_way = (static_cast<double>(below) + above) / 2;  // exact
        char text[64];
        std::snprintf(text, sizeof text, "%.*e", 8 + trial % 8, half_way);  // 9 to 16 digits
        const auto fast = textio::real_from_text(text);
        const auto exact = textio::real_from_text_extended(text);
        const auto portable = textio::real_from_text_portable(text);
        ASSERT_EQ(fast.error, exact.error) << text;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.value), std::bit_cast<std::uint32_t>(exact.value))
            << text;
        ASSERT_EQ(portable.error, exact.error) << text;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(portable.value), std::bit_cast<std::uint32_t>(exact.value))
            << text;
        const double nearest = std::strtod(text, nullptr);
        const double step = std::nextafter(half_way, 1e308) - half_way;
        if (std::fabs(nearest - half_way) <= 4 * step) ++beside;
    }
    EXPECT_GT(beside, 10000);  // within the few double steps where the shortcut gives way
}

// Odd integers between 2^24 and 2^25 are float half-ways themselves; a few digits more
// put the true value just beside one, where the double step lands on it.
TEST(RealFromText, ShortcutLeavesExactHalfWaysToTheExtendedReading) {
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"16777217", 16777216.0f},            // ties to even
        {"16777219", 16777220.0f},
        {"16777217.000000001", 16777216.0f},  // the double is the half-way: ties to even
        {"16777217.0000001", 16777218.0f},    // the double is past it
        {"-16777217", -16777216.0f},
        {"1.6777217e7", 16777216.0f},
    };
    for (const Case& c : cases) {
        const auto fast = textio::real_from_text(c.text);
        const auto exact = textio::real_from_text_extended(c.text);
        ASSERT_EQ(fast.error, Error::none) << c.text;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(exact.value), std::bit_cast<std::uint32_t>(c.value))
            << c.text;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(fast.value), std::bit_cast<std::uint32_t>(c.value))
            << c.text;
    }
}

TEST(RunTimeErrorReport, Layout) {
    EXPECT_EQ(textio::run_time_error_report(Error::integer_leftover, "bad digit"),
              "\nrun-time error F6101: READ(CON)\n- bad digit\n");
    // No "- " for an empty message; the final line break stays.
    EXPECT_EQ(textio::run_time_error_report(Error::end_of_input, ""),
              "\nrun-time error F6501: READ(CON)\n\n");
}

TEST(RunTimeErrorReport, EveryErrorHasOneShortLine) {
    const Error errors[] = {
        Error::integer_overflow, Error::integer_leftover, Error::real_point,
        Error::real_leftover,    Error::real_range,       Error::radix_sign,
        Error::radix_range,      Error::line_too_long,    Error::input_failure,
        Error::end_of_input,     Error::repeat_below_one, Error::repeat_twice,
        Error::quoted_value,
    };
    for (const Error error : errors) {
        const std::string_view message = textio::error_message(error);
        EXPECT_FALSE(message.empty()) << static_cast<int>(error);
        EXPECT_LE(message.size() + 2, 80u) << message;  // "- " and the message on one row
        EXPECT_EQ(message.find('\n'), std::string_view::npos) << message;
    }
}

}  // namespace
