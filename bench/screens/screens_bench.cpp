// The whole program on a pseudo-terminal: conversions per second with the replies in a
// redirected file (rendering rate-limited), and what one typed conversion costs in bytes
// sent to the terminal. Prints figures; asserts nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "pty_session.hpp"

namespace {

using namespace std::chrono_literals;
using e2e::Position;
using e2e::Session;
using e2e::SessionOptions;

constexpr int points = 100000;

// Points spread over the accepted ranges, the same every run.
std::string geographic_replies(int count) {
    std::mt19937 random(1866);
    std::uniform_real_distribution<float> latitude(-89.0f, 89.0f);
    std::uniform_real_distribution<float> longitude(-180.0f, 180.0f);
    std::string text;
    char line[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "%.5f\n%.5f\n", latitude(random), longitude(random));
        text += line;
    }
    return text + "999\n";
}

std::string utm_replies(int count) {
    std::mt19937 random(1866);
    std::uniform_int_distribution<int> zone(1, 60);
    std::uniform_real_distribution<float> northing(-9000000.0f, 9000000.0f);
    std::uniform_real_distribution<float> easting(200000.0f, 800000.0f);
    std::string text;
    char line[96];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "%d\n%.1f\n%.1f\n", zone(random), northing(random),
                      easting(random));
        text += line;
    }
    return text + "999\n";
}

// From the key that opens the conversion screen to the menu's return after the 999 at
// the end of the file.
void run_redirected(benchmark::State& state, int key, const std::string& replies) {
    for (auto _ : state) {
        SessionOptions options;
        options.stdin_text = replies;
        Session s(options);
        if (!s.wait_until([&] { return menu_complete(s); })) state.SkipWithError("no menu");
        const auto start = std::chrono::steady_clock::now();
        const std::size_t bytes_before = s.raw_output().size();
        s.press_function_key(key);
        s.wait_for_text("Enter 999", 60s);
        if (!s.wait_until([&] { return menu_complete(s); }, 600s)) state.SkipWithError("no return");
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        state.counters["conversions_per_s"] = points / took.count();
        state.counters["terminal_bytes"] = static_cast<double>(s.raw_output().size() - bytes_before);
        s.press_function_key(4);
        s.wait_exit();
    }
}

void BM_RedirectedFileThroughF2(benchmark::State& state) {
    run_redirected(state, 2, geographic_replies(points));
}
BENCHMARK(BM_RedirectedFileThroughF2)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_RedirectedFileThroughF1(benchmark::State& state) {
    run_redirected(state, 1, utm_replies(points));
}
BENCHMARK(BM_RedirectedFileThroughF1)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// Replies typed at the terminal, each once its prompt is there, as a person types them:
// the bytes of the echo, the prompts, the scrolled table and the cursor moves.
void BM_TypedConversionBytes(benchmark::State& state) {
    const int conversions = 200;
    for (auto _ : state) {
        Session s;
        if (!s.wait_until([&] { return menu_complete(s); })) state.SkipWithError("no menu");
        s.press_function_key(2);
        auto wait_prompt = [&](std::string_view prompt) {
            return s.wait_until([&] {
                return s.text_at(Position{23, 5}, static_cast<int>(prompt.size())) == prompt &&
                       s.cursor() == Position{23, 35};
            });
        };
        wait_prompt("Enter latitude");
        const std::size_t bytes_before = s.raw_output().size();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < conversions; ++i) {
            s.type(std::to_string(10 + i % 70) + ".25\r");
            wait_prompt("Enter longitude");
            s.type(std::to_string(i % 170) + ".5\r");
            wait_prompt("Enter latitude");
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        state.counters["bytes_per_conversion"] =
            static_cast<double>(s.raw_output().size() - bytes_before) / conversions;
        state.counters["conversions_per_s"] = conversions / took.count();
        s.type("c", VTERM_MOD_CTRL);
        s.wait_exit();
    }
}
BENCHMARK(BM_TypedConversionBytes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
