#include "batch/output.hpp"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace batch {

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

void Output::send(std::string_view records) {
    std::size_t sent = 0;
    while (sent < records.size()) {
        const ssize_t n = ::write(fd_, records.data() + sent, records.size() - sent);
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        const int error = errno;
        if (error == EINTR) continue;
        // A full disk or a file size limit took part of a record: a file is cut back to
        // its last whole one, so that what is left is the start of the output, exactly.
        struct stat st {};
        if (sent > 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
            const off_t end = ::lseek(fd_, 0, SEEK_CUR);
            const std::size_t last = records.substr(0, sent).rfind('\n');
            const std::size_t whole = last == std::string_view::npos ? 0 : last + 1;
            if (end >= static_cast<off_t>(sent)) {
                const off_t cut = end - static_cast<off_t>(sent - whole);
                if (::ftruncate(fd_, cut) == 0) (void)::lseek(fd_, cut, SEEK_SET);
            }
        }
        throw OutputFailure{error};
    }
}

void Output::write(std::string_view records) {
    const std::lock_guard lock(mutex_);
    // A whole chunk's records go out as they are, not through a copy in the buffer.
    if (records.size() >= capacity / 2) {
        flush_held();
        send(records);
        return;
    }
    if (buffer_.size() + records.size() > capacity) flush_held();
    buffer_ += records;
}

void Output::flush() {
    const std::lock_guard lock(mutex_);
    flush_held();
}

void Output::flush_held() {
    if (buffer_.empty()) return;
    try {
        send(buffer_);
    } catch (...) {
        buffer_.clear();  // written or not, these are done with
        throw;
    }
    buffer_.clear();
}

void Messages::write(std::string_view line) {
    const auto held = output_.hold();
    output_.flush_held();
    progress_.erase();
    std::string text(line);
    text += '\n';
    (void)write_all(fd_, text);  // nowhere left to report a failure of standard error
}

}  // namespace batch
