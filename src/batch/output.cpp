#include "batch/output.hpp"

#include <cerrno>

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

void Output::write(std::string_view bytes) {
    // A whole chunk's records go out as they are, not through a copy in the buffer.
    if (bytes.size() >= capacity / 2) {
        flush();
        if (const int error = write_all(fd_, bytes)) throw OutputFailure{error};
        return;
    }
    if (buffer_.size() + bytes.size() > capacity) flush();
    buffer_ += bytes;
}

void Output::flush() {
    if (buffer_.empty()) return;
    const int error = write_all(fd_, buffer_);
    buffer_.clear();
    if (error != 0) throw OutputFailure{error};
}

void Messages::write(std::string_view line) {
    output_.flush();
    progress_.erase();
    std::string text(line);
    text += '\n';
    (void)write_all(fd_, text);  // nowhere left to report a failure of standard error
}

}  // namespace batch
