// The whole program on a pseudo-terminal: conversions per second with the replies in a
// redirected file (rendering rate-limited), whole runs beside cs2cs on the same points,
// how soon Ctrl-C ends a run that is reading a long file, and what one typed conversion
// costs in bytes sent to the terminal. Prints figures; asserts nothing.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pty_session.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using e2e::Position;
using e2e::Session;
using e2e::SessionOptions;

// The same points as replies to the program and as input lines for cs2cs.
struct PointFiles {
    std::string replies;  // path of the replies, ending with the 999 that returns to the menu
    std::string cs2cs;    // path of the same points, one "x y" line each
    int count = 0;
};

std::string write_temporary(const std::string& text) {
    char name[] = "/tmp/mapconv-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) std::abort();
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    ::close(fd);
    return name;
}

// Made once per run of the program and removed at its end.
class PointCache {
public:
    ~PointCache() {
        for (auto& [key, files] : files_) {
            ::unlink(files.replies.c_str());
            ::unlink(files.cs2cs.c_str());
        }
    }
    const PointFiles& get(bool geographic, int count) {
        auto [it, made] = files_.try_emplace({geographic, count});
        if (made) it->second = geographic ? geographic_points(count) : utm_points(count);
        return it->second;
    }

private:
    // Points spread over the accepted ranges, the same every run. cs2cs takes longitude
    // east, latitude; the program's longitudes are degrees west.
    static PointFiles geographic_points(int count) {
        std::mt19937 random(1866);
        std::uniform_real_distribution<float> latitude(-89.0f, 89.0f);
        std::uniform_real_distribution<float> longitude(-180.0f, 180.0f);
        std::string replies;
        std::string lines;
        char line[64];
        for (int i = 0; i < count; ++i) {
            const float lat = latitude(random);
            const float lon = longitude(random);
            std::snprintf(line, sizeof line, "%.5f\n%.5f\n", lat, lon);
            replies += line;
            std::snprintf(line, sizeof line, "%.5f %.5f\n", -lon, lat);
            lines += line;
        }
        return {write_temporary(replies + "999\n"), write_temporary(lines), count};
    }
    static PointFiles utm_points(int count) {
        std::mt19937 random(1866);
        std::uniform_int_distribution<int> zone(1, 60);
        std::uniform_real_distribution<float> northing(-9000000.0f, 9000000.0f);
        std::uniform_real_distribution<float> easting(200000.0f, 800000.0f);
        std::string replies;
        std::string lines;
        char line[96];
        for (int i = 0; i < count; ++i) {
            const int z = zone(random);
            const float n = northing(random);
            const float e = easting(random);
            std::snprintf(line, sizeof line, "%d\n%.1f\n%.1f\n", z, n, e);
            replies += line;
            std::snprintf(line, sizeof line, "%.1f %.1f\n", e, n);
            lines += line;
        }
        return {write_temporary(replies + "999\n"), write_temporary(lines), count};
    }

    std::map<std::pair<bool, int>, PointFiles> files_;
};

PointCache point_cache;

SessionOptions options_for(const PointFiles& files, const std::string& program) {
    SessionOptions options;
    options.stdin_path = files.replies;
    options.program = program;
    return options;
}

constexpr int typical_points = 100000;
constexpr int many_points = 1000000;

// From the key that opens the conversion screen to the menu's return after the 999 at
// the end of the file.
void run_redirected(benchmark::State& state, int key, const std::string& program) {
    const PointFiles& files = point_cache.get(key != 1, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Session s(options_for(files, program));
        if (!s.wait_until([&] { return menu_complete(s); })) state.SkipWithError("no menu");
        const auto start = Clock::now();
        const std::size_t bytes_before = s.raw_output().size();
        s.press_function_key(key);
        s.wait_for_text("Enter 999", 60s);
        if (!s.wait_until([&] { return menu_complete(s); }, 600s)) state.SkipWithError("no return");
        const std::chrono::duration<double> took = Clock::now() - start;
        state.SetIterationTime(took.count());
        state.counters["conversions_per_s"] = files.count / took.count();
        state.counters["terminal_bytes"] = static_cast<double>(s.raw_output().size() - bytes_before);
        s.press_function_key(4);
        s.wait_exit();
    }
}

// The whole process, start to exit, as a user's `mapconv < file` is: the menu, the key,
// every point of the file, the menu again and the key that ends the run, typed at once
// and held as type-ahead while the file is read.
void run_whole(benchmark::State& state, int key, const std::string& program) {
    const PointFiles& files = point_cache.get(key != 1, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto start = Clock::now();
        Session s(options_for(files, program));
        if (!s.wait_until([&] { return menu_complete(s); })) state.SkipWithError("no menu");
        s.press_function_key(key);
        s.press_function_key(4);
        if (s.wait_exit(600s) != 0) state.SkipWithError("the run did not end with status 0");
        const std::chrono::duration<double> took = Clock::now() - start;
        state.SetIterationTime(took.count());
        state.counters["points_per_s"] = files.count / took.count();
    }
}

// Beside the mean and median of repeated runs: the fastest and slowest, whose time is
// least and most disturbed by whatever else the machine runs.
void with_extremes(benchmark::internal::Benchmark* b) {
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

// cs2cs from proj-bin on the same points, one U.T.M. zone, output thrown away.
void run_cs2cs(benchmark::State& state, bool forward) {
    const PointFiles& files = point_cache.get(forward, static_cast<int>(state.range(0)));
    std::vector<std::string> words = {"cs2cs", "+proj=longlat", "+ellps=clrk66", "+to",
                                      "+proj=utm",  "+zone=18",      "+ellps=clrk66"};
    if (!forward) words = {"cs2cs", "+proj=utm", "+zone=18", "+ellps=clrk66", "+to",
                           "+proj=longlat", "+ellps=clrk66"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, files.cs2cs.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const auto start = Clock::now();
        pid_t pid = -1;
        const int failed = ::posix_spawnp(&pid, "cs2cs", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (failed != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("cs2cs did not run (proj-bin installed?)");
            break;
        }
        const std::chrono::duration<double> took = Clock::now() - start;
        state.SetIterationTime(took.count());
        state.counters["points_per_s"] = files.count / took.count();
    }
}

void BM_Cs2csForward(benchmark::State& state) { run_cs2cs(state, true); }
BENCHMARK(BM_Cs2csForward)->Apply(with_extremes)->Arg(many_points)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_Cs2csInverse(benchmark::State& state) { run_cs2cs(state, false); }
BENCHMARK(BM_Cs2csInverse)->Apply(with_extremes)->Arg(many_points)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// From Ctrl-C struck while a long file is being read to the run's end, over several runs.
void run_ctrl_c(benchmark::State& state, const std::string& program) {
    const PointFiles& files = point_cache.get(true, 2 * many_points);
    const int runs = 7;
    for (auto _ : state) {
        std::vector<double> latencies_ms;
        for (int run = 0; run < runs; ++run) {
            Session s(options_for(files, program));
            if (!s.wait_until([&] { return menu_complete(s); })) state.SkipWithError("no menu");
            s.press_function_key(2);
            s.wait_for_text("Enter 999", 60s);
            // Well into the file, at a different point of it each run.
            s.wait_until([] { return false; }, std::chrono::milliseconds(150 + 37 * run));
            if (!s.running()) {
                state.SkipWithError("the file ended before Ctrl-C");
                break;
            }
            s.type("c", VTERM_MOD_CTRL);
            const auto start = Clock::now();
            if (s.wait_exit(60s) != 130) state.SkipWithError("Ctrl-C did not end the run with 130");
            const std::chrono::duration<double, std::milli> took = Clock::now() - start;
            latencies_ms.push_back(took.count());
        }
        if (latencies_ms.empty()) break;
        std::sort(latencies_ms.begin(), latencies_ms.end());
        state.SetIterationTime(latencies_ms.back() / 1000);
        state.counters["median_ms"] = latencies_ms[latencies_ms.size() / 2];
        state.counters["max_ms"] = latencies_ms.back();
    }
}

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
        const auto start = Clock::now();
        for (int i = 0; i < conversions; ++i) {
            s.type(std::to_string(10 + i % 70) + ".25\r");
            wait_prompt("Enter longitude");
            s.type(std::to_string(i % 170) + ".5\r");
            wait_prompt("Enter latitude");
        }
        const std::chrono::duration<double> took = Clock::now() - start;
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

// MAPCONV_BENCH_BINARY lists other builds, separated by ':', whose runs on files are timed
// beside this build's; with --benchmark_enable_random_interleaving their runs alternate,
// so the figures before and after a change share the machine's load.
int main(int argc, char** argv) {
    std::vector<std::string> programs = {""};  // this build's mapconv
    if (const char* list = std::getenv("MAPCONV_BENCH_BINARY")) {
        const std::string_view paths = list;
        for (std::size_t start = 0; start < paths.size();) {
            const std::size_t end = std::min(paths.find(':', start), paths.size());
            if (end > start) programs.emplace_back(paths.substr(start, end - start));
            start = end + 1;
        }
    }
    for (const std::string& program : programs) {
        const std::string tag = program.empty() ? "" : "[" + program.substr(program.rfind('/') + 1) + "]";
        for (const int key : {2, 1}) {
            const std::string f = "F" + std::to_string(key);
            benchmark::RegisterBenchmark(("BM_RedirectedFileThrough" + f + tag).c_str(), run_redirected, key, program)
                ->Arg(typical_points)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
            benchmark::RegisterBenchmark(("BM_WholeRun" + f + tag).c_str(), run_whole, key, program)
                ->Apply(with_extremes)->Arg(many_points)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
        }
        benchmark::RegisterBenchmark(("BM_CtrlCWhileReadingAFile" + tag).c_str(), run_ctrl_c, program)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
