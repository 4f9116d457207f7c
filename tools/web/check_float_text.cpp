// The web build's float text (cmake/float_to_chars.hpp) against libstdc++'s std::to_chars,
// plain and fixed, over every float with a stride and the neighbours of powers of two
// and ten. Run by hand: prints the first mismatches and the count; exit 1 on any.
//   g++ -std=c++20 -O2 tools/web/check_float_text.cpp -o check_float_text && ./check_float_text [STRIDE]
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "../../cmake/float_to_chars.hpp"

namespace {
long checked = 0, wrong = 0;

void check(float v) {
    for (int kind : {0, 1}) {
        if (kind == 1 && !(std::fabs(v) >= 1e-5f && std::fabs(v) < 1e10f)) continue;
        char buffer[128];
        const auto r = kind == 0 ? std::to_chars(buffer, buffer + sizeof buffer, v)
                                 : std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
        const std::string expected(buffer, r.ptr);
        char ours[128];
        const auto o = mapconv_float_text::put(ours, ours + sizeof ours, v, kind);
        const std::string got(ours, o.ptr);
        if (got != mapconv_float_text::text(v, kind) && ++wrong <= 20) {
            std::printf("%08x kind %d: the two ways differ\n", std::bit_cast<std::uint32_t>(v), kind);
        }
        ++checked;
        if (got != expected && ++wrong <= 20) {
            std::printf("%08x kind %d: libstdc++ %s, ours %s\n", std::bit_cast<std::uint32_t>(v), kind,
                        expected.c_str(), got.c_str());
        }
    }
}
}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t stride = argc > 1 ? std::stoull(argv[1]) : 4099;
    for (std::uint64_t bits = 0; bits < (1ull << 32); bits += stride) check(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    for (int e = -149; e <= 127; ++e) {
        const float p = std::ldexp(1.0f, e);
        for (float v = p, i = 0; i < 3; ++i, v = std::nextafter(v, 0.0f)) check(v), check(-v);
        for (float v = p, i = 0; i < 3; ++i, v = std::nextafter(v, INFINITY)) check(v);
    }
    for (int e = -45; e <= 38; ++e) {
        const float p = std::strtof(("1e" + std::to_string(e)).c_str(), nullptr);
        for (float v = p, i = 0; i < 4; ++i, v = std::nextafter(v, 0.0f)) check(v);
        for (float v = p, i = 0; i < 4; ++i, v = std::nextafter(v, INFINITY)) check(v);
    }
    std::printf("%ld texts checked, %ld wrong\n", checked, wrong);
    return wrong == 0 ? 0 : 1;
}
