#include "batch/filter.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <unistd.h>

#include "batch/context.hpp"
#include "batch/input.hpp"
#include "batch/number_text.hpp"
#include "batch/termination.hpp"

namespace batch {
namespace {

constexpr std::string_view program = "mapconv-batch: ";

// The bytes that the chunks in flight may hold together, whatever the number of jobs and
// the lengths of the lines: a chunk is let in only while the others leave room for it.
constexpr std::size_t flight_budget = 48u << 20;
// What the lines of one chunk may add to it; chunks of short lines are cut by their count
// to stay within it.
constexpr std::size_t chunk_line_budget = 1u << 20;
// At the most, the text of a reason: its value quoted back is cut at 40 characters, each
// shown as at most 4.
constexpr std::size_t reason_room = 256;
// A chunk that grew beyond this for long lines gives its buffers back when written.
constexpr std::size_t kept_chunk = 8u << 20;

// One chunk of lines on its way through the pipeline, and what became of it.
struct Chunk {
    std::uint64_t sequence = 0;
    std::size_t cost = 0;   // the bytes charged to the budget for it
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
        std::uint32_t reason;
        std::uint64_t line;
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
    // The bytes its buffers hold, used or kept for reuse.
    std::size_t held() const {
        std::size_t bytes = sizeof(Chunk) + lines.bytes.capacity() +
                            lines.overlong.capacity() * sizeof(std::uint64_t) +
                            entries.capacity() * sizeof(Entry) + out.capacity() +
                            reasons.capacity() * sizeof(std::string) +
                            messages.capacity() * sizeof(Message);
        for (const auto* v : {&zones, &latitude_degrees, &longitude_degrees}) {
            bytes += v->capacity() * sizeof(std::int32_t);
        }
        for (const auto* v : {&northings, &eastings, &latitudes, &longitudes, &latitude_minutes,
                              &longitude_minutes}) {
            bytes += v->capacity() * sizeof(float);
        }
        for (const std::string& r : reasons) bytes += r.capacity() + 1;
        return bytes;
    }
};

// At the most, the bytes that converting lines adds to a chunk: for each byte of a line
// (its copy in the record, escaped), and for each line whatever its length.
std::size_t cost_per_byte(Format format) {
    switch (format) {
        case Format::row: return 1;
        case Format::csv: return 2;
        case Format::jsonl: return 6;
    }
    return 6;
}
std::size_t cost_per_line(Format format, std::size_t name_size) {
    constexpr std::size_t fields = 11, longest_number = 24, longest_name = 20;
    const std::size_t columns = 9 * sizeof(float) + sizeof(Chunk::Entry);
    const std::size_t rejection = sizeof(std::string) + reason_room + sizeof(Chunk::Message);
    std::size_t point = 0, rejected = 0;  // the records
    switch (format) {
        case Format::row:
            point = 69;
            rejected = rejected_marker.size() + 1;
            break;
        case Format::csv:  // quoted, every quote doubled
            point = 2 * name_size + 8 + longest_number + fields * (longest_number + 1);
            rejected = 2 * name_size + 8 + longest_number + fields + 2 * reason_room;
            break;
        case Format::jsonl:  // every byte of a name at most 6 when escaped
            point = 6 * name_size + 40 + longest_number + fields * (longest_name + longest_number + 6);
            rejected = 6 * name_size + 40 + longest_number + 2 * reason_room;
            break;
    }
    return columns + std::max(point, rejection + rejected);
}

// The inputs in order, each cut into chunks: a file that cannot be opened is a chunk of
// its own, so that its message comes in its place.
class InputSequence {
public:
    explicit InputSequence(const Settings& s) : s_(s), files_(s.files), format_(s.format) {}

    // The next chunk into c; false after the last input.
    bool next(Chunk& c) {
        for (;;) {
            if (!reader_) {
                if (next_input_ == files_.size()) return false;
                current_ = next_input_++;
                file_ = std::make_unique<InputFile>(files_[current_]);
                c.input = current_;
                c.open_error = file_->open_error();
                if (c.open_error != 0) {
                    file_.reset();
                    c.lines.bytes.clear();
                    c.lines.lines = 0;
                    return true;
                }
                const std::size_t lines =
                    chunk_line_budget / cost_per_line(format_, files_[current_].size());
                reader_.emplace(file_->fd(), std::min(lines, ChunkReader::most_lines));
            }
            c.input = current_;
            c.open_error = 0;
            if (reader_->next(c.lines)) {
                c.done_bytes = finished_bytes_ + c.lines.input_bytes;
                if (c.lines.first_line == 1) take_columns(c.lines.text());
                c.header_columns = columns_;
                return true;
            }
            finished_bytes_ += c.lines.input_bytes;
            reader_.reset();
            file_.reset();
        }
    }

private:
    // The columns named, or those of a file that -o csv wrote, from an input's first line.
    void take_columns(std::string_view bytes) {
        const std::string_view first = bytes.substr(0, bytes.find('\n'));
        columns_.reset();
        if (!s_.columns.empty()) {
            columns_ = std::make_shared<const ColumnMap>(map_columns(first, s_.columns));
        } else if (s_.header) {
            if (auto own = record_columns(s_.form, s_.convention, first)) {
                columns_ = std::make_shared<const ColumnMap>(std::move(*own));
            }
        }
    }

    const Settings& s_;
    const std::vector<std::string>& files_;
    Format format_;
    std::shared_ptr<const ColumnMap> columns_;  // of the current input
    std::size_t next_input_ = 0;
    std::size_t current_ = 0;
    std::unique_ptr<InputFile> file_;
    std::optional<ChunkReader> reader_;
    std::uint64_t finished_bytes_ = 0;  // of the inputs done with
};

std::string overlong_reason() {
    std::string reason = "line longer than ";
    append_integer(reason, static_cast<std::int64_t>(ChunkReader::longest_line));
    return reason + " bytes";
}

// Reads and converts the lines of a chunk, and makes its records and messages.
void convert(Chunk& c, const Context& cx, const std::string& file) {
    c.clear_results();
    const Settings& s = cx.settings;
    const std::string_view bytes = c.lines.text();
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

    Place place{file, c.lines.first_line + (skip_header ? 1 : 0)};
    for (const Chunk::Entry& e : c.entries) {
        switch (e.kind) {
            case LineKind::kept: append_kept(c.out, s.format, e.text); break;
            case LineKind::point:
                append_point(c.out, s.format, place, c.point(e.index), e.carried, s.convention);
                ++c.converted;
                break;
            case LineKind::rejected: {
                const std::string& reason = c.reasons[e.index];
                c.messages.push_back({c.out.size(), e.index, place.line});
                append_rejected(c.out, s.format, place, reason, e.carried, s.mark_rejected);
                ++c.rejected;
                break;
            }
        }
        ++place.line;
    }
}

// Writes the chunks in input order: their records and messages, the counts, the bar.
class ChunkWriter {
public:
    ChunkWriter(Context& cx, const std::vector<std::string>& names) : cx_(cx), names_(names) {}

    void write(const Chunk& c) {
        if (stopped_) return;
        const std::string& name = names_[c.input];
        if (c.open_error != 0) {
            cx_.input_failed(name, c.open_error);
            return;
        }
        if (c.header_columns && !c.header_columns->error.empty()) {
            if (c.lines.first_line == 1) {
                cx_.messages.write(std::string(program) + name + ": " + c.header_columns->error);
                cx_.status = could_not_run;
            }
            return;
        }
        const std::string_view out = c.out;
        std::size_t at = 0;
        for (const Chunk::Message& m : c.messages) {
            cx_.output.write(out.substr(at, m.at - at));
            cx_.messages.write(Context::where(name, m.line) + c.reasons[m.reason]);
            at = m.at;
        }
        cx_.output.write(out.substr(at));
        cx_.converted += c.converted;
        cx_.rejected += c.rejected;
        if (c.lines.read_error != 0) cx_.input_failed(name, c.lines.read_error);
        stopped_ = c.stopped;
        {
            const auto held = cx_.output.hold();
            cx_.progress.update(c.done_bytes, cx_.converted);
        }
        // The input waits for more: what it has had is answered now.
        if (c.lines.waits) cx_.output.flush();
    }
    // --strict met a rejected line: nothing after it.
    bool stopped() const { return stopped_; }

private:
    Context& cx_;
    const std::vector<std::string>& names_;
    bool stopped_ = false;
};

// A WebAssembly build without pthreads (the page's worker) converts each chunk as it is read.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool threads_available = false;
#else
constexpr bool threads_available = true;
#endif

// The threads of the jobs: each takes the next chunk posted. A thread starts only when a
// chunk finds every other one busy, so -j 1024 on a small input starts few, and an idle
// thread sleeps rather than spins.
class Workers {
public:
    Workers(std::size_t most, std::function<void(Chunk*)> work) : most_(most), work_(std::move(work)) {}
    ~Workers() {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
        }
        ready_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    void post(Chunk* c) {
        if (!threads_available) {
            work_(c);
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(c);
            if (idle_ > 0 || threads_.size() == most_) {
                ready_.notify_one();
                return;
            }
            threads_.emplace_back([this] { serve(); });
        }
    }

private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            ready_.wait(lock, [&] { return closing_ || !queue_.empty(); });
            --idle_;
            if (queue_.empty()) return;
            Chunk* const c = queue_.front();
            queue_.pop_front();
            lock.unlock();
            work_(c);
            lock.lock();
        }
    }

    const std::size_t most_;
    const std::function<void(Chunk*)> work_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Chunk*> queue_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool closing_ = false;
};

// Chunks read in order, converted on the jobs' threads, written in order by whichever
// thread finishes the next one due. The reader waits while the chunks in flight hold
// the budget, so memory is bounded however many jobs there are.
class Pipeline {
public:
    Pipeline(Context& cx, const std::vector<std::string>& names)
        : cx_(cx), names_(names), writer_(cx, names),
          workers_(static_cast<std::size_t>(cx.settings.jobs), [this](Chunk* c) { converted(c); }) {}

    void run() {
        InputSequence inputs(cx_.settings);
        const Format format = cx_.settings.format;
        // At the most, what a chunk of lines no longer than a read comes to.
        const std::size_t usual = (2 + cost_per_byte(format)) * ChunkReader::chunk_bytes +
                                  chunk_line_budget + sizeof(Chunk);
        for (std::uint64_t sequence = 0;; ++sequence) {
            {
                // Room first, so that the chunk read into is one just written, not new.
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] { return flying_ == 0 || charged_ + usual <= flight_budget; });
            }
            Chunk* c = take();
            if (stop_.load(std::memory_order_relaxed) || !inputs.next(*c)) {
                give(c);
                break;
            }
            c->sequence = sequence;
            c->cost = c->held() + c->lines.bytes.size() * cost_per_byte(format) +
                      static_cast<std::size_t>(c->lines.lines) *
                          cost_per_line(format, names_[c->input].size());
            {
                // Free chunks kept for reuse count too, and go first; a chunk of long
                // lines may need more room than the usual.
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] {
                    while (!free_.empty() && charged_ + pool_held_ + c->cost > flight_budget) {
                        pool_held_ -= free_.back()->held();
                        free_.pop_back();
                    }
                    return flying_ == 0 || charged_ + pool_held_ + c->cost <= flight_budget;
                });
                charged_ += c->cost;
                ++flying_;
            }
            workers_.post(c);
        }
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return flying_ == 0; });
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    void converted(Chunk* c) {
        if (c->open_error == 0 && !stop_.load(std::memory_order_relaxed)) {
            convert(*c, cx_, cx_.settings.files[c->input]);
        }
        std::unique_lock lock(mutex_);
        // What it holds now, instead of what it might have held.
        const std::size_t held = c->held();
        charged_ = charged_ - c->cost + held;
        c->cost = held;
        done_.push_back(c);
        if (writing_) return;
        writing_ = true;
        for (;;) {
            const auto next = std::find_if(done_.begin(), done_.end(),
                                           [&](const Chunk* d) { return d->sequence == next_write_; });
            if (next == done_.end()) break;
            Chunk* const w = *next;
            done_.erase(next);
            lock.unlock();
            if (!failure_) {
                try {
                    writer_.write(*w);
                    if (writer_.stopped()) stop_.store(true, std::memory_order_relaxed);
                } catch (...) {
                    failure_ = std::current_exception();
                    stop_.store(true, std::memory_order_relaxed);
                }
            }
            lock.lock();
            ++next_write_;
            charged_ -= w->cost;
            --flying_;
            keep(w);
            room_.notify_all();
        }
        writing_ = false;
    }

    Chunk* take() {
        const std::lock_guard lock(mutex_);
        if (free_.empty()) return new Chunk;
        Chunk* c = free_.back().release();
        free_.pop_back();
        pool_held_ -= c->held();
        return c;
    }
    void give(Chunk* c) {
        const std::lock_guard lock(mutex_);
        keep(c);
    }
    void keep(Chunk* c) {  // with the lock
        if (c->held() > kept_chunk) {
            delete c;
            c = new Chunk;
        }
        pool_held_ += c->held();
        free_.emplace_back(c);
    }

    Context& cx_;
    const std::vector<std::string>& names_;
    ChunkWriter writer_;
    std::atomic<bool> stop_{false};

    std::mutex mutex_;
    std::condition_variable room_;
    std::size_t charged_ = 0;   // bytes charged for the chunks in flight
    std::size_t flying_ = 0;    // chunks read and not yet written
    std::vector<Chunk*> done_;  // converted, waiting for their turn to be written
    std::uint64_t next_write_ = 0;
    bool writing_ = false;      // a thread is writing the chunks due
    std::exception_ptr failure_;
    std::vector<std::unique_ptr<Chunk>> free_;
    std::size_t pool_held_ = 0;
    Workers workers_;  // the last: its threads end before what they use goes
};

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
    std::vector<std::string> names;
    for (const std::string& file : cx.settings.files) names.push_back(Context::shown_name(file));
    Pipeline pipeline(cx, names);
    pipeline.run();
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
    mapconv::geodesy::set_projection_constants(cx.constants);
    std::optional<TerminationGuard> guard;
    if (s.end_on_signals) guard.emplace(output, progress);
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
