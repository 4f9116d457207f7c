// Replies read per second from a redirected file, and results rows formatted per second.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/headless.hpp"
#include "platform/machine.hpp"
#include "textio/machine_reader.hpp"
#include "textio/row_format.hpp"

namespace {

// Selects the variables passed to read_values: zone takes the integer alone, real the float alone,
// degrees_minutes the integer and then the float.
enum class Shape { zone, real, degrees_minutes };

struct Reply {
    // Carries its own line end, so joining the texts gives a file of one reply per line.
    const char* text;
    Shape shape;
};

// What the dialogues read, in the forms people type.
constexpr std::array<Reply, 16> replies{{
    {"17\n",                     Shape::zone},
    {"4512345.5\n",              Shape::real},
    {"632084\n",                 Shape::real},
    {"45.5\n",                   Shape::real},
    {"-75.25\n",                 Shape::real},
    {"45 30.5\n",                Shape::degrees_minutes},
    {"45,30.5\n",                Shape::degrees_minutes},
    {"79 , 26.04\n",             Shape::degrees_minutes},
    {"2*7\n",                    Shape::degrees_minutes},
    {"1.5E+2\n",                 Shape::real},
    {"  -33\r\n",                Shape::zone},
    {"40 45.27 and the rest\n",  Shape::degrees_minutes},
    {"1.00000005960464478\n",    Shape::real},
    {"16#1F\n",                  Shape::zone},
    {"45,,\n",                   Shape::degrees_minutes},
    {"0.000123e-35\n",           Shape::real},  // beyond 10^27: the exact integer path
}};

// With the 16 replies above this makes 32000 lines per file, so the timer is seldom paused for a
// refill.
constexpr int rounds_per_file = 2000;

// Member order matters: the machine is built from the backend and the reader from the machine, so
// each must be declared after the one it uses.
struct Session {
    platform::HeadlessBackend backend;
    platform::Machine machine{backend};
    textio::MachineReader reader{machine};
};

void read_mixed_replies(benchmark::State& state) {
    std::string file;
    for (int round = 0; round < rounds_per_file; ++round) {
        for (const Reply& reply : replies) file += reply.text;
    }
    auto session = std::make_unique<Session>();
    session->backend.feed_input(file);
    std::size_t next = 0;
    std::int32_t integer = 0;
    float real = 0;
    for (auto _ : state) {
        // All 32000 replies have been read. A new session gets the same text and the count
        // restarts, with the timer stopped so that the setup is not measured.
        if (next == replies.size() * rounds_per_file) {
            state.PauseTiming();
            session = std::make_unique<Session>();
            session->backend.feed_input(file);
            next = 0;
            state.ResumeTiming();
        }
        // The file repeats the array in order, so the remainder names the reply about to be read:
        // read 17 (next = 16) is "17\n" again. One read_values call per iteration keeps the two in
        // step.
        const Reply& reply = replies[next++ % replies.size()];
        switch (reply.shape) {
            case Shape::zone: session->reader.read_values({integer}); break;
            case Shape::real: session->reader.read_values({real}); break;
            case Shape::degrees_minutes: session->reader.read_values({integer, real}); break;
        }
        benchmark::DoNotOptimize(integer);
        benchmark::DoNotOptimize(real);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("replies");
}
BENCHMARK(read_mixed_replies);

void format_rows(benchmark::State& state) {
    textio::RowBuffer row;
    std::int32_t northing = 4512345;
    float minutes = 45.27f;
    for (auto _ : state) {
        textio::format_result_row(17, northing, 632084, 40, minutes, 'N', 79, 26.04f, 'W', '\0', row);
        benchmark::DoNotOptimize(row.data());
        // Makes the compiler treat the row's bytes as read, so the writes into the buffer are not
        // dropped.
        benchmark::ClobberMemory();
        northing += 7919;
        // Varies the digits while staying below 60: from 45.27 the steps reach about 59.33, and
        // the next row starts again at 0.05.
        minutes = minutes >= 59.0f ? 0.05f : minutes + 0.37f;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("rows");
}
BENCHMARK(format_rows);

}  // namespace

BENCHMARK_MAIN();
