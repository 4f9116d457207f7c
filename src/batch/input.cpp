#include "batch/input.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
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

ChunkReader::ChunkReader(int fd) : fd_(fd), terminal_(::isatty(fd) == 1) {}

bool ChunkReader::next(LineChunk& chunk) {
    std::string& bytes = chunk.bytes;
    bytes.clear();
    bytes.swap(carry_);
    chunk.first_line = next_line_;
    chunk.overlong.clear();
    chunk.read_error = 0;
    chunk.typed = terminal_;
    while (!done_) {
        const std::size_t old = bytes.size();
        const std::size_t open = bytes.rfind('\n') + 1;  // start of the line not ended; 0 if none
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
        bytes.resize(old + static_cast<std::size_t>(n));
        taken_ += static_cast<std::uint64_t>(n);
        const std::size_t end = bytes.find('\n', old);
        if (skipping_) {
            bytes.erase(old, end == std::string::npos ? std::string::npos : end + 1 - old);
            skipping_ = end == std::string::npos;
        } else if ((end == std::string::npos ? bytes.size() : end) - open > longest_line) {
            // Kept as an empty line, so that the numbers of the lines after it hold.
            chunk.overlong.push_back(static_cast<std::uint64_t>(
                std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(open), '\n')));
            if (end == std::string::npos) {
                bytes.resize(open);
                bytes += '\n';
                skipping_ = true;
            } else {
                bytes.erase(open, end - open);
            }
        }
        // Reads are shorter than the longest line, so only the line open before one can
        // grow too long in it.
        static_assert(chunk_bytes < longest_line);
        const std::size_t last = bytes.rfind('\n');
        if ((bytes.size() >= chunk_bytes || terminal_) && last != std::string::npos) {
            carry_.assign(bytes, last + 1, std::string::npos);
            bytes.resize(last + 1);
            break;
        }
    }
    chunk.lines = static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    if (!bytes.empty() && bytes.back() != '\n') ++chunk.lines;  // the last, without its end
    next_line_ += chunk.lines;
    chunk.input_bytes = taken_ - carry_.size();
    return !bytes.empty() || chunk.read_error != 0;
}

}  // namespace batch
