#include "batch/input.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace batch {

InputFile::InputFile(const std::string& name) {
    if (name == "-") {
        fd_ = 0;
        return;
    }
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    // Never as 0, 1 or 2 when the caller closed one of them: output would land in it.
    fd_ = fd < 3 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 3) : fd;
    if (fd < 3) ::close(fd);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    owned_ = true;
}

InputFile::~InputFile() {
    if (owned_) ::close(fd_);
}

std::uint64_t regular_file_size(const std::string& name) {
    struct stat st {};
    const int status = name == "-" ? ::fstat(0, &st) : ::stat(name.c_str(), &st);
    if (status != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

void Bytes::resize(std::size_t n) {
    if (n > capacity_) {
        const std::size_t capacity = std::max(n, 2 * capacity_);
        std::unique_ptr<char[]> data(new char[capacity]);  // not cleared: a read fills it
        if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
        data_ = std::move(data);
        capacity_ = capacity;
    }
    size_ = n;
}

void Bytes::append(std::string_view text) {
    const std::size_t old = size_;
    resize(old + text.size());
    if (!text.empty()) std::memcpy(data_.get() + old, text.data(), text.size());
}

void Bytes::erase(std::size_t at, std::size_t count) {
    std::memmove(data_.get() + at, data_.get() + at + count, size_ - at - count);
    size_ -= count;
}

void Bytes::release() {
    data_.reset();
    size_ = capacity_ = 0;
}

void Bytes::swap(Bytes& other) noexcept {
    data_.swap(other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
}

ChunkReader::ChunkReader(int fd, std::size_t max_lines)
    : fd_(fd), max_lines_(std::max<std::size_t>(max_lines, 1)) {
    struct stat st {};
    regular_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool ChunkReader::more_ready() const {
    if (regular_ || last_full_) return true;
    pollfd ready{fd_, POLLIN, 0};
    int n;
    do {
        n = ::poll(&ready, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n != 0;  // a failure too: the read reports it
}

bool ChunkReader::next(LineChunk& chunk) {
    Bytes& bytes = chunk.bytes;
    bytes.clear();
    bytes.swap(carry_);
    chunk.first_line = next_line_;
    chunk.overlong.clear();
    chunk.read_error = 0;
    chunk.waits = false;
    std::uint64_t lines = 0;  // ended before open
    std::size_t open = 0;     // the start of the line not yet ended
    std::size_t scanned = 0;  // where the search for line ends goes on
    for (;;) {
        // Where the limit on lines cannot be reached, the line ends after the first are
        // only counted: the first is the one that may have grown too long.
        if (scanned < bytes.size() && max_lines_ - lines > bytes.size() - scanned) {
            const char* const base = bytes.data();
            const void* found = std::memchr(base + scanned, '\n', bytes.size() - scanned);
            if (found != nullptr) {
                std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - base);
                if (end - open > longest_line) {
                    chunk.overlong.push_back(lines);
                    bytes.erase(open, end - open);
                    end = open;
                }
                const char* const rest = bytes.data() + end + 1;
                const char* const stop = bytes.data() + bytes.size();
                lines += 1 + static_cast<std::uint64_t>(std::count(rest, stop, '\n'));
                const void* last = ::memrchr(rest, '\n', static_cast<std::size_t>(stop - rest));
                open = last == nullptr ? end + 1
                                       : static_cast<std::size_t>(static_cast<const char*>(last) - bytes.data()) + 1;
            }
            scanned = bytes.size();
        }
        while (scanned < bytes.size() && lines < max_lines_) {
            const char* const base = bytes.data();
            const void* found = std::memchr(base + scanned, '\n', bytes.size() - scanned);
            if (found == nullptr) {
                scanned = bytes.size();
                break;
            }
            std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - base);
            if (end - open > longest_line) {
                // Kept as an empty line, so that the numbers of the lines after it hold.
                chunk.overlong.push_back(lines);
                bytes.erase(open, end - open);
                end = open;
            }
            ++lines;
            scanned = open = end + 1;
        }
        if (!skipping_ && bytes.size() - open > longest_line) {
            chunk.overlong.push_back(lines);
            bytes.resize(open);
            bytes.append("\n");
            ++lines;
            scanned = open = bytes.size();
            skipping_ = true;
        }
        if (done_) break;
        if (open > 0) {
            if (lines >= max_lines_ || bytes.size() >= chunk_bytes) break;
            // Every line is answered as soon as it has come; a file goes in full chunks.
            if (!more_ready()) {
                chunk.waits = true;
                break;
            }
        }
        const std::size_t old = bytes.size();
        bytes.resize(old + chunk_bytes);
        ssize_t n;
        do {
            n = ::read(fd_, bytes.data() + old, chunk_bytes);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            bytes.resize(old);
            done_ = true;
            if (n < 0) {
                chunk.read_error = errno;
                bytes.resize(open);  // a line the failure cut short is not a line
            }
            break;
        }
        last_full_ = static_cast<std::size_t>(n) == chunk_bytes;
        bytes.resize(old + static_cast<std::size_t>(n));
        taken_ += static_cast<std::uint64_t>(n);
        if (skipping_) {
            const void* found = std::memchr(bytes.data() + old, '\n', bytes.size() - old);
            if (found == nullptr) {
                bytes.resize(old);
            } else {
                bytes.erase(old, static_cast<std::size_t>(static_cast<const char*>(found) -
                                                          (bytes.data() + old)) + 1);
                skipping_ = false;
            }
            scanned = old;
        }
        // Reads are shorter than the longest line, so only the line open before one can
        // grow too long in it.
        static_assert(chunk_bytes < longest_line);
    }
    carry_.clear();
    if (!done_) {
        carry_.append(bytes.view().substr(open));
        bytes.resize(open);
    }
    chunk.lines = lines + (bytes.size() > open ? 1 : 0);  // the last, without its end
    next_line_ += chunk.lines;
    chunk.input_bytes = taken_ - carry_.size();
    return !bytes.empty() || chunk.read_error != 0;
}

}  // namespace batch
