// The line reader alone: ns per line and per value of each input form, on the lines that
// bench_batch converts, and the real reading of one value by itself. Prints figures;
// asserts nothing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "batch/line_fields.hpp"
#include "textio/conversion.hpp"
#include "bench_points.hpp"

namespace {

using bench_batch::Points;  // bench_batch's points, in the same notation

// Makes count lines in the notation of the form, without line ends. The generator starts anew on
// each call, so repeated calls return the same lines.
std::vector<std::string> lines_of(batch::Form form, int count) {
    Points random;
    std::vector<std::string> lines;
    char text[128];
    for (int i = 0; i < count; ++i) {
        const double lat = random.uniform(-80, 84), lon = random.uniform(72.01, 77.99);
        switch (form) {
            case batch::Form::degrees: std::snprintf(text, sizeof text, "%.6f %.6f", lat, lon); break;
            case batch::Form::minutes: {
                // Cut toward zero, so the minutes keep the sign of the latitude: -10.5 gives "-10
                // -30.0000".
                const int lat_d = static_cast<int>(lat), lon_d = static_cast<int>(lon);
                std::snprintf(text, sizeof text, "%d %.4f %d %.4f", lat_d, (lat - lat_d) * 60, lon_d,
                              (lon - lon_d) * 60);
                break;
            }
            case batch::Form::utm:
                std::snprintf(text, sizeof text, "18 %.2f %.2f", random.uniform(-8.8e6, 9.3e6),
                              random.uniform(2e5, 8e5));
                break;
        }
        // Copies the text, since the buffer is written over for the next line.
        lines.emplace_back(text);
    }
    return lines;
}

// One iteration parses all 100000 lines, hence the milliseconds as unit below. The lines are made
// before the loop and are not timed.
void parse_lines(benchmark::State& state, batch::Form form) {
    const std::vector<std::string> lines = lines_of(form, 100000);
    const double values = static_cast<double>(points::value_count(form));
    for (auto _ : state) {
        for (const std::string& line : lines) {
            batch::ParsedLine p = batch::parse_line(form, line);
            // Makes the compiler treat the result as used, so that it cannot drop the parse.
            benchmark::DoNotOptimize(p);
        }
    }
    const double per_line = static_cast<double>(state.iterations()) * static_cast<double>(lines.size());
    // The rate flag divides the total by the elapsed time and the invert flag takes the
    // reciprocal, which gives seconds per line: 1,000,000 lines in 0.1 s show as 100n.
    state.counters["ns/line"] = benchmark::Counter(per_line, benchmark::Counter::kIsRate |
                                                                 benchmark::Counter::kInvert);
    // Counting each line once per value in it spreads the same time over the values.
    state.counters["ns/value"] = benchmark::Counter(per_line * values, benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(parse_lines, utm, batch::Form::utm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse_lines, degrees, batch::Form::degrees)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse_lines, minutes, batch::Form::minutes)->Unit(benchmark::kMillisecond);

// One real value, the reply reader's own conversion: with its shortcuts, and without.
void read_reals(benchmark::State& state, textio::Converted<float> (*read)(std::string_view)) {
    std::vector<std::string> tokens;
    // Both numbers of a line become tokens of their own: the latitude before the blank, the
    // longitude after it.
    for (const std::string& line : lines_of(batch::Form::degrees, 100000)) {
        tokens.push_back(line.substr(0, line.find(' ')));
        tokens.push_back(line.substr(line.find(' ') + 1));
    }
    for (auto _ : state) {
        // Each reader is called through the same pointer type on the same tokens, so a difference
        // between the two runs comes from the readers.
        for (const std::string& token : tokens) benchmark::DoNotOptimize(read(token));
    }
    state.counters["ns/value"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(tokens.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(read_reals, real_from_text, textio::real_from_text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_reals, extended, textio::real_from_text_extended)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
