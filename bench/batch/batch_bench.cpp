// mapconv-batch on the same points of each input form: with one job and with all of them,
// beside PROJ's cs2cs and GeographicLib's TransverseMercatorProj when they are installed,
// where the time of one job goes, and the peak memory of a long input. Prints figures;
// asserts nothing.
//
// Then, on points of the degree form at two sizes, each output at -j 1, -j 4 and every
// processor beside the floor program (bench_batch_floor: the same reads, from_chars, the
// spans, fixed-width digits) and cs2cs, in the same run.
//
//   bench_batch [--points N] [--large-points N] [--memory-points N] [--jobs N] [--repeat N]
//               [--batch PROGRAM]   (another build of mapconv-batch, to compare)
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "batch/input.hpp"
#include "batch/line_fields.hpp"
#include "batch/records.hpp"
#include "geodesy/geodesy.hpp"
#include "points/point.hpp"
#include "bench_points.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Defaults of the run, which main overwrites from the option pairs of its command line. The points
// setting feeds the table of forms, the stage times and the smaller size of the floor comparison;
// large_points feeds the larger size, and memory_points the longer of the two memory runs.
struct Settings {
    long points = 1'000'000;
    long large_points = 10'000'000;
    long memory_points = 10'000'000;
    // One job per hardware thread as the library reports it; --jobs replaces the number. It is
    // what the -j N columns stand for.
    int jobs = static_cast<int>(std::thread::hardware_concurrency());
    // Runs per timed command, of which median_seconds keeps the middle one. It must be at least 1,
    // because the median indexes into the list of times.
    int repeat = 3;
    // The build must define this macro as a string literal holding the path of the program to
    // measure.
    std::string batch = MAPCONV_BATCH_BINARY;
};

using bench_batch::Points;

enum class Tool { mapconv, cs2cs, transverse_mercator };

// One input file per tool and form, each tool in its own notation of the same points.
struct Inputs {
    // Paths, not open files: make_inputs closes what it writes, and main unlinks each file once
    // its last reader is done.
    std::string mapconv, cs2cs, transverse_mercator;
};

// Opens a file for writing and empties it if it exists. A failure ends the program with status 1,
// so callers use the result without a check; they must close it.
FILE* create(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return f;
}

// Written as they are made: the memory of this program stays small, so that what a
// child shows as its peak before exec is not this program's.
Inputs make_inputs(const std::string& dir, const char* form, long count) {
    // The names depend on the form alone, so a second call with the same form and directory
    // replaces the first call's files. The last loop of main builds the .cs2cs and .tm names again
    // by hand and has to follow a change here.
    Inputs in{dir + "/" + form + ".mapconv", dir + "/" + form + ".cs2cs", dir + "/" + form + ".tm"};
    FILE* const m = create(in.mapconv);
    FILE* const c = create(in.cs2cs);
    FILE* const t = create(in.transverse_mercator);
    // A new generator for each call starts from the same seed, so the degree and minute files hold
    // the same points, and a longer file begins with the lines of a shorter one. The U.T.M. form
    // draws four numbers per point instead of two and so runs through other values.
    Points random;
    for (long i = 0; i < count; ++i) {
        // Longitudes are positive to the west here and stay a hundredth of a degree inside 72 and
        // 78, so that rounding to the printed decimals cannot move a point into the next zone.
        const double lat = random.uniform(-80, 84), lon = random.uniform(72.01, 77.99);  // west
        if (std::strcmp(form, "degrees") == 0) {
            // Each tool has its own order and sign. Latitude 10 and longitude 75.5 W become
            // "10.000000 75.500000" for mapconv, "-75.500000 10.000000" for cs2cs (longitude
            // first, east positive) and "10.000000 -75.500000" for TransverseMercatorProj.
            std::fprintf(m, "%.6f %.6f\n", lat, lon);
            std::fprintf(c, "%.6f %.6f\n", -lon, lat);
            std::fprintf(t, "%.6f %.6f\n", lat, -lon);
        } else if (std::strcmp(form, "minutes") == 0) {
            // The cast cuts toward zero, so degrees and minutes share a sign: -10.5 gives -10 and
            // -30.0. For -0.5 the degrees are 0 and the minutes alone carry the sign.
            const int lat_d = static_cast<int>(lat), lon_d = static_cast<int>(lon);
            const double lat_m = (lat - lat_d) * 60, lon_m = (lon - lon_d) * 60;
            std::fprintf(m, "%d %.4f %d %.4f\n", lat_d, lat_m, lon_d, lon_m);
            // These two tools get magnitudes and a letter. The letter comes from lat itself, not
            // from lat_d, so that -0.5 is written 0d30.0000S although its whole degrees are 0.
            std::fprintf(c, "%dd%.4fW %dd%.4f%c\n", lon_d, lon_m, std::abs(lat_d),
                         std::fabs(lat_m), lat < 0 ? 'S' : 'N');
            std::fprintf(t, "%dd%.4f%c %dd%.4fW\n", std::abs(lat_d), std::fabs(lat_m),
                         lat < 0 ? 'S' : 'N', lon_d, lon_m);
        } else {
            // Southern northings are negative, with no false northing added, which fits the
            // +proj=utm commands in main that have no +south. Eastings stay within 300 km of the
            // central meridian at 500000.
            const double northing = random.uniform(-8.8e6, 9.3e6), easting = random.uniform(2e5, 8e5);
            std::fprintf(m, "18 %.2f %.2f\n", northing, easting);
            std::fprintf(c, "%.2f %.2f\n", easting, northing);
            // TransverseMercatorProj counts x from the central meridian, without the false
            // easting: easting 200000 is written as -300000.
            std::fprintf(t, "%.2f %.2f\n", easting - 500000, northing);
        }
    }
    // Closing flushes the last buffered lines, which must be in the files before a child process
    // opens them.
    for (FILE* f : {m, c, t}) std::fclose(f);
    return in;
}

// Looks through the directories of PATH in order for a file this user may execute. An unset PATH
// gives false, and empty entries are passed over.
bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    for (std::string rest = path; !rest.empty();) {
        const std::size_t colon = rest.find(':');
        // On the last entry colon is npos and substr takes all that is left; the break below then
        // ends the loop before erase would be given a wrapped position.
        const std::string dir = rest.substr(0, colon);
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        rest.erase(0, colon + 1);
    }
    return false;
}

// The outcome of one child: wall-clock seconds, peak resident memory (Linux reports ru_maxrss in
// KiB), and its exit status, or -1 if it did not exit by itself, as when a signal ended it.
struct Measured {
    double seconds;
    long peak_kib;
    int status;
};

// Runs a command with standard input from a file and standard output to /dev/null.
Measured run_command(const std::vector<std::string>& command, const std::string& input) {
    std::vector<char*> argv;
    // execvp takes pointers to writable characters, so the words are copied. The copy is complete
    // before the first pointer is taken and must not change afterwards, since argv points into its
    // strings.
    std::vector<std::string> words = command;
    for (std::string& w : words) argv.push_back(w.data());
    // execvp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    // The clock starts before fork and stops after the wait, so a time includes starting and
    // ending the process. On short inputs that share is large.
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    // The child redirects its descriptors and becomes the command. If exec fails it leaves by
    // _exit, which does not flush the stdio buffers copied from the parent, and 127, the shell's
    // status for a command not found, shows up in the result.
    if (pid == 0) {
        const int in = ::open(input.c_str(), O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // wait4 fills this for the one child it waited for. getrusage for children would instead give
    // the largest peak among all children so far, and a small run after a big one would show the
    // big one's memory.
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Runs the command repeat times on the same input and returns the middle time, which one slow run
// does not shift as it would a mean.
double median_seconds(const std::vector<std::string>& command, const std::string& input, int repeat) {
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        const Measured m = run_command(command, input);
        // Statuses 0 and 1 pass without a word. Others, such as 127 for a failed exec or -1 for a
        // signal, are named on standard error, and the time is still counted.
        if (m.status != 0 && m.status != 1) {
            std::fprintf(stderr, "%s exited with %d\n", command[0].c_str(), m.status);
        }
        times.push_back(m.seconds);
    }
    std::sort(times.begin(), times.end());
    // Of 3 sorted times this takes index 1, the middle; of 4 it takes index 2, the upper of the
    // two middle ones.
    return times[times.size() / 2];
}

double seconds_of(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One job's stages over a whole file, one after the other, each timed on its own.
void where_the_time_goes(batch::Form form, const std::string& path, long count) {
    mapconv::geodesy::ProjectionConstants k;
    mapconv::geodesy::set_projection_constants(k);
    // The chunks keep the whole file in memory, so that the conversion stage works on bytes
    // already read and no reading is counted twice.
    std::vector<batch::LineChunk> chunks;
    const double reading = seconds_of([&] {
        const int fd = ::open(path.c_str(), O_RDONLY);
        batch::ChunkReader reader(fd);
        // Each filled chunk is moved into the list, and next then fills the emptied variable
        // again.
        for (batch::LineChunk c; reader.next(c);) chunks.push_back(std::move(c));
        ::close(fd);
    });
    std::vector<points::Point> parsed;
    // Room is made outside the timing, so that growing the vector is not counted as conversion.
    parsed.reserve(static_cast<std::size_t>(count));
    const double conversion = seconds_of([&] {
        for (const batch::LineChunk& c : chunks) {
            const std::string_view bytes = c.text();
            // Walks the chunk line by line without copying. In "1 2\n3 4" the first line ends at 3
            // and the next starts at 4; no further newline is found, so end becomes 7, the size,
            // and start becomes 8, which stops the loop.
            for (std::size_t start = 0; start < bytes.size();) {
                std::size_t end = bytes.find('\n', start);
                if (end == std::string_view::npos) end = bytes.size();
                const batch::ParsedLine p = batch::parse_line(form, bytes.substr(start, end - start));
                if (p.kind == batch::LineKind::point) parsed.push_back(p.point);
                start = end + 1;
            }
        }
    });
    // Only lines that parsed as points are here, so this count, not the parameter, sizes the
    // columns and divides the times.
    const std::size_t n = parsed.size();
    std::vector<std::int32_t> zones(n), lat_d(n), lon_d(n);
    std::vector<float> north(n), east(n), lat(n), lon(n), lat_m(n), lon_m(n);
    for (std::size_t i = 0; i < n; ++i) {
        const points::Point& p = parsed[i];
        // Spreading the points over columns is needed because the span conversions take one array
        // per field. It lies between two stages and is in no stage's time.
        zones[i] = p.zone, north[i] = p.northing, east[i] = p.easting, lat[i] = p.latitude;
        lon[i] = p.longitude, lat_d[i] = p.latitude_degrees, lon_d[i] = p.longitude_degrees;
        lat_m[i] = p.latitude_minutes, lon_m[i] = p.longitude_minutes;
    }
    // The columns go by position, and several share a type, so two swapped names would still
    // compile.
    const points::PointColumns columns{zones, north, east, lat, lon, lat_d, lon_d, lat_m, lon_m};
    const double geodesy_s = seconds_of([&] {
        // Each function reads the columns of its own form and fills the others in place; the
        // formatting stage then reads all nine.
        switch (form) {
            case batch::Form::utm: points::convert_from_utm(k, columns); break;
            case batch::Form::degrees: points::convert_from_degrees(k, columns); break;
            case batch::Form::minutes: points::convert_from_minutes(k, columns); break;
        }
    });
    std::vector<std::string> outputs(chunks.size());
    const double formatting = seconds_of([&] {
        std::size_t at = 0;
        // Rounded up so that every point finds a place: 10 points over 4 outputs give 3 each,
        // filled as 3, 3, 3 and 1. There must be at least one chunk, or this divides by zero.
        const std::size_t per_output = n / outputs.size() + 1;
        for (std::size_t o = 0; o < outputs.size(); ++o) {
            std::string& out = outputs[o];
            for (std::size_t i = 0; i < per_output && at < n; ++i, ++at) {
                const points::Point p{zones[at], north[at], east[at], lat[at], lon[at],
                                      lat_d[at], lon_d[at], lat_m[at], lon_m[at]};
                // The index starts at 0 and line numbers at 1, hence the added one.
                batch::append_point(out, batch::Format::row, {"-", at + 1}, p, {});
            }
        }
    });
    // Writing goes to a real file beside the input, not to /dev/null, so the stage includes
    // copying the bytes into the file system.
    const std::string out_path = path + ".out";
    const double writing = seconds_of([&] {
        const int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (const std::string& out : outputs) {
            if (::write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) std::perror("write");
        }
        ::close(fd);
    });
    ::unlink(out_path.c_str());
    // The sum of the five timed stages. Allocating the columns and filling them from the points
    // are left out, so it is less than the run time of this function.
    const double total = reading + conversion + geodesy_s + formatting + writing;
    // Turns seconds for the whole file into nanoseconds per point: 0.5 s over 1,000,000 points is
    // 500 ns.
    const double per = 1e9 / static_cast<double>(n);
    std::printf("  %-8s reading %6.0f  conversion %6.0f  geodesy %6.0f  formatting %6.0f  "
                "writing %5.0f  = %6.0f ns/point (geodesy %4.1f%%)\n",
                form == batch::Form::utm ? "utm" : form == batch::Form::degrees ? "degrees" : "minutes",
                reading * per, conversion * per, geodesy_s * per, formatting * per, writing * per,
                total * per, 100 * geodesy_s / total);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
    Settings s;
    // Options come in pairs of name and value, so the index moves by two.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        // Read before the option is known. For --batch the number goes unused and the text itself
        // is taken.
        const long value = std::atol(argv[i + 1]);
        if (option == "--batch") s.batch = argv[i + 1];
        else if (option == "--points") s.points = value;
        else if (option == "--large-points") s.large_points = value;
        else if (option == "--memory-points") s.memory_points = value;
        else if (option == "--jobs") s.jobs = static_cast<int>(value);
        else if (option == "--repeat") s.repeat = static_cast<int>(value);
        else {
            std::fprintf(stderr, "usage: bench_batch [--points N] [--large-points N] [--memory-points N] [--jobs N] [--repeat N] [--batch PROGRAM]\n");
            return 2;
        }
    }
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char dir_template[] = "/tmp/mapconv-bench-batch-XXXXXX";
    const std::string dir = ::mkdtemp(dir_template);
    const std::string batch_binary = s.batch;
    std::printf("%s\n", batch_binary.c_str());
    // Looked up once; a missing tool leaves its rates at 0, and the ratios below test for that
    // before dividing.
    const bool have_cs2cs = on_path("cs2cs");
    const bool have_tm = on_path("TransverseMercatorProj");
    if (!have_cs2cs) std::printf("cs2cs not found (Debian: proj-bin): its comparison is skipped\n");
    if (!have_tm) {
        std::printf("TransverseMercatorProj not found (Debian: geographiclib-tools): skipped\n");
    }
    const std::string jobs = std::to_string(s.jobs);
    std::printf("peak memory (maximum resident set), degrees:\n");
    // The short input shows what the program needs just to run, and the long one what it adds for
    // its length. Each figure is from one run, not a median.
    for (const long count : {1000L, s.memory_points}) {
        const Inputs in = make_inputs(dir, "degrees", count);
        for (const std::string& j : {std::string("1"), jobs}) {
            const Measured m = run_command({batch_binary, "-f", "degrees", "-j", j}, in.mapconv);
            std::printf("  %9ld points, -j %-3s %8ld KiB  (%.1f s)\n", count, j.c_str(), m.peak_kib,
                        m.seconds);
        }
        ::unlink(in.mapconv.c_str());
        ::unlink(in.cs2cs.c_str());
        ::unlink(in.transverse_mercator.c_str());
    }
    std::printf("%ld points of each form, median of %d runs, all in zone 18; -j %d is all processors here\n",
                s.points, s.repeat, s.jobs);
    std::printf("  %-8s %14s %14s %14s %14s   %s\n", "form", "-j 1 pts/s", "-j N pts/s",
                "cs2cs pts/s", "TMProj pts/s", "ratios: -j 1/cs2cs, -j N/cs2cs, -j 1/TMProj");
    // The name serves as the stem of the input files, as the value of -f and as the label in the
    // table, so the three cannot differ.
    struct Form {
        const char* name;
        batch::Form form;
        std::vector<std::string> cs2cs;
    };
    // Both sides name the same ellipsoid, so this measures the projection without a datum shift.
    // The longlat side reads longitude first, as the .cs2cs files have it.
    const std::vector<std::string> forward = {"cs2cs", "+proj=longlat", "+ellps=clrk66", "+to",
                                              "+proj=utm", "+zone=18", "+ellps=clrk66"};
    // The same pair turned round, for files that hold grid coordinates.
    const std::vector<std::string> inverse = {"cs2cs", "+proj=utm", "+zone=18", "+ellps=clrk66",
                                              "+to", "+proj=longlat", "+ellps=clrk66"};
    const Form forms[] = {{"utm", batch::Form::utm, inverse},
                          {"degrees", batch::Form::degrees, forward},
                          {"minutes", batch::Form::minutes, forward}};
    // The .mapconv files are kept for the stage timings further down and are unlinked after them.
    std::vector<std::pair<batch::Form, std::string>> stage_inputs;
    for (const Form& f : forms) {
        const Inputs in = make_inputs(dir, f.name, s.points);
        stage_inputs.emplace_back(f.form, in.mapconv);
        const double n = static_cast<double>(s.points);
        const double one = n / median_seconds({batch_binary, "-f", f.name, "-j", "1"}, in.mapconv, s.repeat);
        const double all = n / median_seconds({batch_binary, "-f", f.name, "-j", jobs}, in.mapconv, s.repeat);
        const double cs = have_cs2cs ? n / median_seconds(f.cs2cs, in.cs2cs, s.repeat) : 0;
        // Set up to match the cs2cs commands: equatorial radius and flattening of Clarke 1866, the
        // U.T.M. scale on the central meridian, and the central meridian of zone 18, 6 x 18 - 183
        // = -75.
        std::vector<std::string> tm = {"TransverseMercatorProj", "-e", "6378206.4", "1/294.9786982",
                                       "-k", "0.9996", "-l", "-75"};
        // -r turns the tool to its reverse direction, from grid coordinates to latitude and
        // longitude.
        if (f.form == batch::Form::utm) tm.push_back("-r");
        const double gl = have_tm ? n / median_seconds(tm, in.transverse_mercator, s.repeat) : 0;
        // These are ratios of rates, so a figure above 1 means mapconv-batch converted more points
        // per second than the other tool.
        std::printf("  %-8s %14.0f %14.0f %14.0f %14.0f   %.2f, %.2f, %.2f\n", f.name, one, all, cs,
                    gl, cs > 0 ? one / cs : 0, cs > 0 ? all / cs : 0, gl > 0 ? one / gl : 0);
    }

    std::printf("where the time of one job goes, each stage alone over the whole file:\n");
    for (const auto& [form, path] : stage_inputs) where_the_time_goes(form, path, s.points);

    for (const auto& [form, path] : stage_inputs) ::unlink(path.c_str());

    std::printf("each output against the floor (%s) and cs2cs, degrees, median of %d runs:\n",
                MAPCONV_BATCH_FLOOR, s.repeat);
    std::printf("  %9s %-6s %12s %12s %12s %12s   %s\n", "points", "output", "floor pts/s",
                "-j 1 pts/s", "-j 4 pts/s", "-j N pts/s", "-j 1/floor time, -j 4 speed-up, -j 1/cs2cs");
    for (const long count : {s.points, s.large_points}) {
        const Inputs in = make_inputs(dir, "degrees", count);
        const double n = static_cast<double>(count);
        // Seconds here, where cs in the table above was a rate. It is measured once per size,
        // since the cs2cs command does not depend on the output being compared.
        const double cs = have_cs2cs ? median_seconds(forward, in.cs2cs, s.repeat) : 0;
        for (const char* output : {"row", "csv", "jsonl"}) {
            const double floor_s =
                median_seconds({MAPCONV_BATCH_FLOOR, "degrees", output}, in.mapconv, s.repeat);
            const auto batch_s = [&](const char* j) {
                return median_seconds({batch_binary, "-f", "degrees", "-o", output, "-j", j}, in.mapconv,
                                      s.repeat);
            };
            // Three times in seconds on the same input file, differing in the number of jobs
            // alone.
            const double one = batch_s("1"), four = batch_s("4"), all = batch_s(jobs.c_str());
            // The ratios are of times: 2.00 against the floor means twice as long as the floor, 8
            // s at -j 1 and 2 s at -j 4 give a speed-up of 4.00, and the last figure exceeds 1
            // when cs2cs is slower.
            std::printf("  %9ld %-6s %12.0f %12.0f %12.0f %12.0f   %.2f, %.2f, %.1f\n", count, output,
                        n / floor_s, n / one, n / four, n / all, one / floor_s, one / four,
                        cs > 0 ? cs / one : 0);
        }
        if (have_cs2cs) std::printf("  %9ld cs2cs %13.0f pts/s\n", count, n / cs);
        ::unlink(in.mapconv.c_str());
        ::unlink(in.cs2cs.c_str());
        ::unlink(in.transverse_mercator.c_str());
    }
    // What is left of the table of forms. The degree files were replaced and unlinked by the loop
    // above, and the .mapconv files went after the stage timings. The directory must be empty for
    // rmdir to remove it.
    for (const char* f : {"utm", "minutes"}) {
        for (const char* ext : {".cs2cs", ".tm"}) ::unlink((dir + "/" + f + ext).c_str());
    }
    ::rmdir(dir.c_str());
}
