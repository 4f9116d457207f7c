#include "batch/filter.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include <tbb/global_control.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>
#include <unistd.h>

#include "batch/context.hpp"
#include "batch/input.hpp"
#include "batch/number_text.hpp"

namespace batch {
namespace {

constexpr std::string_view program = "mapconv-batch: ";

// One chunk of lines on its way through the pipeline, and what became of it.
struct Chunk {
    std::size_t input = 0;  // index into the file list
    int open_error = 0;
    LineChunk lines;
    std::shared_ptr<const ColumnMap> header_columns;  // of its input's header, if values are in columns
    std::uint64_t done_bytes = 0;  // of all inputs, through this chunk

    struct Entry {
        LineKind kind;
        std::uint32_t index;  // into the columns for a point, the reasons for a rejection
        std::string_view text;
        std::string_view carried;
    };
    std::vector<Entry> entries;
    std::vector<std::string> reasons;
    std::vector<std::int32_t> zones, latitude_degrees, longitude_degrees;
    std::vector<float> northings, eastings, latitudes, longitudes, latitude_minutes,
        longitude_minutes;

    std::string out;
    struct Message {
        std::size_t at;  // written after out up to here
        std::string text;
    };
    std::vector<Message> messages;
    std::uint64_t converted = 0;
    std::uint64_t rejected = 0;
    bool stopped = false;  // --strict: nothing after the first rejected line

    void push(const points::Point& p) {
        zones.push_back(p.zone);
        northings.push_back(p.northing);
        eastings.push_back(p.easting);
        latitudes.push_back(p.latitude);
        longitudes.push_back(p.longitude);
        latitude_degrees.push_back(p.latitude_degrees);
        longitude_degrees.push_back(p.longitude_degrees);
        latitude_minutes.push_back(p.latitude_minutes);
        longitude_minutes.push_back(p.longitude_minutes);
    }
    points::Point point(std::size_t i) const {
        return {zones[i],           northings[i],         eastings[i],
                latitudes[i],       longitudes[i],        latitude_degrees[i],
                longitude_degrees[i], latitude_minutes[i], longitude_minutes[i]};
    }
    points::PointColumns columns() {
        return {zones, northings, eastings, latitudes, longitudes, latitude_degrees,
                longitude_degrees, latitude_minutes, longitude_minutes};
    }
    void clear_results() {
        entries.clear();
        reasons.clear();
        for (auto* v : {&zones, &latitude_degrees, &longitude_degrees}) v->clear();
        for (auto* v : {&northings, &eastings, &latitudes, &longitudes, &latitude_minutes,
                        &longitude_minutes}) {
            v->clear();
        }
        out.clear();
        messages.clear();
        converted = rejected = 0;
        stopped = false;
    }
};

// Chunks are kept for reuse: at most as many exist as the pipeline has in flight.
class ChunkPool {
public:
    Chunk* take() {
        const std::lock_guard lock(mutex_);
        if (free_.empty()) {
            all_.push_back(std::make_unique<Chunk>());
            return all_.back().get();
        }
        Chunk* c = free_.back();
        free_.pop_back();
        return c;
    }
    void give(Chunk* c) {
        const std::lock_guard lock(mutex_);
        free_.push_back(c);
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Chunk>> all_;
    std::vector<Chunk*> free_;
};

std::string overlong_reason() {
    std::string reason = "line longer than ";
    append_integer(reason, static_cast<std::int64_t>(ChunkReader::longest_line));
    return reason + " bytes";
}

void process(Chunk& c, const Context& cx, const std::string& name) {
    c.clear_results();
    const Settings& s = cx.settings;
    const std::string_view bytes = c.lines.bytes;
    if (c.header_columns && !c.header_columns->error.empty()) return;  // the input is not read
    // The header line is not a point; the lines after it keep their numbers.
    const bool skip_header = (s.header || c.header_columns) && c.lines.first_line == 1;
    std::size_t next_overlong = 0;
    std::uint64_t index = 0;
    for (std::size_t start = 0; start < bytes.size(); ++index) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view text = bytes.substr(start, end - start);
        start = end + 1;
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (skip_header && index == 0) {
            if (!c.lines.overlong.empty() && c.lines.overlong.front() == 0) ++next_overlong;
            continue;
        }
        Chunk::Entry e{LineKind::kept, 0, text, {}};
        if (next_overlong < c.lines.overlong.size() && c.lines.overlong[next_overlong] == index) {
            ++next_overlong;
            e.kind = LineKind::rejected;
            e.index = static_cast<std::uint32_t>(c.reasons.size());
            c.reasons.push_back(overlong_reason());
        } else {
            ParsedLine parsed = c.header_columns
                                    ? parse_columns(s.form, text, *c.header_columns, s.convention)
                                    : parse_line(s.form, text, s.convention);
            e.kind = parsed.kind;
            e.carried = parsed.carried;
            if (parsed.kind == LineKind::point) {
                e.index = static_cast<std::uint32_t>(c.zones.size());
                c.push(parsed.point);
            } else if (parsed.kind == LineKind::rejected) {
                e.index = static_cast<std::uint32_t>(c.reasons.size());
                c.reasons.push_back(std::move(parsed.reason));
            }
        }
        c.entries.push_back(e);
        if (e.kind == LineKind::rejected && s.strict) {
            c.stopped = true;
            break;
        }
    }

    switch (s.form) {
        case Form::utm: points::convert_from_utm(cx.constants, c.columns()); break;
        case Form::degrees: points::convert_from_degrees(cx.constants, c.columns()); break;
        case Form::minutes: points::convert_from_minutes(cx.constants, c.columns()); break;
    }

    std::uint64_t line = c.lines.first_line + (skip_header ? 1 : 0);
    for (const Chunk::Entry& e : c.entries) {
        switch (e.kind) {
            case LineKind::kept: append_kept(c.out, s.format, e.text); break;
            case LineKind::point:
                append_point(c.out, s.format, line, c.point(e.index), e.carried, s.convention);
                ++c.converted;
                break;
            case LineKind::rejected: {
                const std::string& reason = c.reasons[e.index];
                c.messages.push_back({c.out.size(), Context::where(name, line) + reason});
                append_rejected(c.out, s.format, line, reason, e.carried);
                ++c.rejected;
                break;
            }
        }
        ++line;
    }
}

}  // namespace

void Context::input_failed(std::string_view name, int error) {
    std::string text(program);
    text += name;
    text += ": ";
    text += std::strerror(error);
    messages.write(text);
    status = could_not_run;
}

void run_lines(Context& cx) {
    const Settings& s = cx.settings;
    std::vector<std::string> names;
    for (const std::string& file : s.files) names.push_back(Context::shown_name(file));

    ChunkPool pool;
    std::atomic<bool> stop{false};
    std::size_t next_input = 0;
    std::size_t current = 0;
    std::unique_ptr<InputFile> file;
    std::optional<ChunkReader> reader;
    std::uint64_t finished_bytes = 0;  // of the inputs done with
    bool stopped = false;
    std::shared_ptr<const ColumnMap> columns;  // of the current input

    auto read_chunk = [&](tbb::flow_control& fc) -> Chunk* {
        for (;;) {
            if (stop.load(std::memory_order_relaxed)) break;
            if (!reader) {
                if (next_input == s.files.size()) break;
                current = next_input++;
                file = std::make_unique<InputFile>(s.files[current]);
                if (file->open_error() != 0) {
                    Chunk* c = pool.take();
                    c->input = current;
                    c->open_error = file->open_error();
                    file.reset();
                    return c;
                }
                reader.emplace(file->fd());
            }
            Chunk* c = pool.take();
            c->input = current;
            c->open_error = 0;
            if (reader->next(c->lines)) {
                c->done_bytes = finished_bytes + c->lines.input_bytes;
                if (c->lines.first_line == 1) {
                    // The columns named, or those of a file that -o csv wrote.
                    const std::string_view bytes = c->lines.bytes;
                    const std::string_view first = bytes.substr(0, bytes.find('\n'));
                    columns.reset();
                    if (!s.columns.empty()) {
                        columns = std::make_shared<const ColumnMap>(map_columns(first, s.columns));
                    } else if (s.header) {
                        if (auto own = record_columns(s.form, s.convention, first)) {
                            columns = std::make_shared<const ColumnMap>(std::move(*own));
                        }
                    }
                }
                c->header_columns = columns;
                return c;
            }
            finished_bytes += c->lines.input_bytes;
            pool.give(c);
            reader.reset();
            file.reset();
        }
        fc.stop();
        return nullptr;
    };
    auto convert_chunk = [&](Chunk* c) {
        if (c->open_error == 0) process(*c, cx, names[c->input]);
        return c;
    };
    auto write_chunk = [&](Chunk* c) {
        if (!stopped) {
            if (c->open_error != 0) {
                cx.input_failed(names[c->input], c->open_error);
            } else if (c->header_columns && !c->header_columns->error.empty()) {
                if (c->lines.first_line == 1) {
                    std::string text(program);
                    text += names[c->input];
                    text += ": ";
                    text += c->header_columns->error;
                    cx.messages.write(text);
                    cx.status = could_not_run;
                }
            } else {
                const std::string_view out = c->out;
                std::size_t at = 0;
                for (const Chunk::Message& m : c->messages) {
                    cx.output.write(out.substr(at, m.at - at));
                    cx.messages.write(m.text);
                    at = m.at;
                }
                cx.output.write(out.substr(at));
                cx.converted += c->converted;
                cx.rejected += c->rejected;
                if (c->lines.read_error != 0) cx.input_failed(names[c->input], c->lines.read_error);
                if (c->stopped) {
                    stopped = true;
                    stop.store(true, std::memory_order_relaxed);
                }
                cx.progress.update(c->done_bytes, cx.converted);
                if (c->lines.typed) cx.output.flush();
            }
        }
        pool.give(c);
    };

    // The conversion of a chunk is the only stage that runs in parallel; reading and
    // writing keep the input's order, so every number of jobs gives the same bytes.
    // The jobs asked for, even beyond the processors: without raising TBB's own limit first,
    // an arena larger than the machine is cut down with a warning on standard error, and
    // the messages of -j 8 would differ from those of -j 1 on a small machine.
    const tbb::global_control parallelism(tbb::global_control::max_allowed_parallelism,
                                          static_cast<std::size_t>(s.jobs));
    tbb::task_arena arena(s.jobs);
    arena.execute([&] {
        tbb::parallel_pipeline(
            static_cast<std::size_t>(2 * s.jobs),
            tbb::make_filter<void, Chunk*>(tbb::filter_mode::serial_in_order, read_chunk) &
                tbb::make_filter<Chunk*, Chunk*>(tbb::filter_mode::parallel, convert_chunk) &
                tbb::make_filter<Chunk*, void>(tbb::filter_mode::serial_in_order, write_chunk));
    });
}

int run(const Settings& settings, int output_fd, int error_fd) {
    Settings s = settings;
    if (s.files.empty()) s.files.push_back("-");
    if (s.jobs < 1) s.jobs = 1;

    bool show_progress = s.progress == ProgressChoice::on;
    std::uint64_t total_bytes = 0;
    bool sizes_known = true;
    for (const std::string& file : s.files) {
        const std::uint64_t size = regular_file_size(file);
        sizes_known = sizes_known && size > 0;
        total_bytes += size;
    }
    if (s.progress == ProgressChoice::automatic) {
        const char* ci = std::getenv("CI");
        // Not when the rows scroll by on the same terminal either.
        show_progress = ::isatty(error_fd) == 1 && ::isatty(output_fd) == 0 && sizes_known &&
                        total_bytes > 1000000 && (ci == nullptr || *ci == '\0') && !s.replies;
    }

    Output output(output_fd);
    Progress progress(error_fd, show_progress, sizes_known ? total_bytes : 0);
    Messages messages(error_fd, output, progress);
    Context cx{s, output, messages, progress, {}};
    geodesy::set_projection_constants(cx.constants);
    try {
        output.write(header(s.format, s.convention));
        if (s.replies) {
            run_replies(cx);
        } else {
            run_lines(cx);
        }
        output.flush();
    } catch (const OutputFailure& failure) {
        progress.erase();
        std::string text(program);
        text += "standard output: ";
        text += std::strerror(failure.error);
        text += '\n';
        (void)write_all(error_fd, text);
        return could_not_run;
    }
    progress.erase();
    if (cx.rejected > 0) {
        std::string text(program);
        append_integer(text, static_cast<std::int64_t>(cx.converted));
        text += cx.converted == 1 ? " point converted, " : " points converted, ";
        append_integer(text, static_cast<std::int64_t>(cx.rejected));
        text += cx.rejected == 1 ? " line rejected" : " lines rejected";
        messages.write(text);
    }
    if (cx.status != all_converted) return cx.status;
    return cx.rejected > 0 ? some_rejected : all_converted;
}

}  // namespace batch
