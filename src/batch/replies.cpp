// Reply files of the interactive program, read by its own dialogues' sequence and
// reader: only the screen is replaced, by rows of text.
#include <algorithm>
#include <cerrno>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "batch/context.hpp"
#include "batch/input.hpp"
#include "points/entry.hpp"
#include "textio/reader.hpp"

namespace batch {
namespace {

// An unreadable reply unwinds out of the dialogue with its error.
struct ReplyFailure {
    textio::Error error;
};
// --strict at a rejected point.
struct Stopped {};

class FileReplies final : public textio::ReplySource {
public:
    // Before a read that would wait, output is flushed: each reply is answered as soon as
    // it has come.
    FileReplies(int fd, Output& output) : fd_(fd), output_(output), buffer_(64 * 1024) {
        struct stat st {};
        regular_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    }

    bool is_device() const override { return false; }
    long read(std::span<char> out) override {
        if (position_ == length_) {
            if (!regular_) {
                pollfd ready{fd_, POLLIN, 0};
                if (::poll(&ready, 1, 0) == 0) output_.flush();
            }
            ssize_t n;
            do {
                n = ::read(fd_, buffer_.data(), buffer_.size());
            } while (n < 0 && errno == EINTR);
            if (n < 0) {
                read_error_ = errno;
                return -1;
            }
            if (n == 0) {
                ended_ = true;
                return 0;
            }
            position_ = 0;
            length_ = static_cast<std::size_t>(n);
        }
        const std::size_t count = std::min(out.size(), length_ - position_);
        std::copy_n(buffer_.data() + position_, count, out.data());
        position_ += count;
        return static_cast<long>(count);
    }
    [[noreturn]] void fail(textio::Error error) override { throw ReplyFailure{error}; }

    bool ended() const { return ended_; }
    int read_error() const { return read_error_; }

private:
    int fd_;
    Output& output_;
    bool regular_;
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    bool ended_ = false;
    int read_error_ = 0;
};

// The screen of the dialogues, as rows of text and messages.
class RowsView final : public points::EntryView {
public:
    RowsView(Context& cx, const textio::Reader& reader, std::string_view file,
             std::string_view name, const points::Point& record)
        : cx_(cx), reader_(reader), file_(file), name_(name), record_(record) {}

    void ask(points::Prompt prompt) override { prompt_ = prompt; }
    void reject(points::Prompt prompt) override {
        const std::string reason = check_reason(prompt, record_);
        ++cx_.rejected;
        const std::uint64_t line = reader_.line_number();
        text_.clear();
        append_rejected(text_, cx_.settings.format, {file_, line}, reason, {});
        cx_.messages.write(Context::where(name_, line) + reason);
        cx_.output.write(text_);
        if (cx_.settings.strict) throw Stopped{};
    }
    void converted(points::Point& point) override {
        text_.clear();
        append_point(text_, cx_.settings.format, {file_, reader_.line_number()}, point, {},
                     cx_.settings.convention);
        cx_.output.write(text_);
        ++cx_.converted;
        textio::RowBuffer row;
        points::make_result_row(point, row);  // the record as the table leaves it
    }

    // Whether a pass of the dialogue is at its first reading, where the input may end.
    bool at_first_prompt() const {
        return prompt_ == points::Prompt::zone || prompt_ == points::Prompt::latitude ||
               prompt_ == points::Prompt::latitude_minutes;
    }

private:
    Context& cx_;
    const textio::Reader& reader_;
    std::string file_;  // as given
    std::string name_;  // as messages show it
    const points::Point& record_;  // the dialogue's conversion record
    points::Prompt prompt_ = points::Prompt::zone;
    std::string text_;
};

// One reply file, as the interactive program reads it after F1, F2 or F3; false when
// the run is to end.
bool run_reply_file(Context& cx, const std::string& file) {
    const std::string name = Context::shown_name(file);
    const InputFile input(file);
    if (input.open_error() != 0) {
        cx.input_failed(name, input.open_error());
        return true;
    }
    FileReplies source(input.fd(), cx.output);
    textio::Reader reader(source);
    points::Point record;
    RowsView view(cx, reader, file, name, record);
    try {
        points::run_entry(reader, cx.constants, cx.settings.form, record, view);
    } catch (const ReplyFailure& failure) {
        if (source.read_error() != 0) {
            cx.input_failed(name, source.read_error());
            return true;
        }
        // A file that ends where a new point would begin has simply ended.
        if (failure.error == textio::Error::end_of_input && source.ended() &&
            reader.nothing_read() && view.at_first_prompt()) {
            return true;
        }
        ++cx.rejected;
        const std::uint64_t line = std::max<std::uint64_t>(reader.line_number(), 1);
        std::string text = Context::where(name, line);
        text.pop_back();  // the report begins with its own line break
        text += textio::run_time_error_report(failure.error);
        text.pop_back();
        cx.messages.write(text);
        return false;
    } catch (const Stopped&) {
        return false;
    }
    return true;
}

}  // namespace

void run_replies(Context& cx) {
    for (const std::string& file : cx.settings.files) {
        if (!run_reply_file(cx, file)) return;
    }
}

}  // namespace batch
