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

bool ChunkReader::next(LineChunk& chunk) {
    std::string& bytes = chunk.bytes;
    bytes.clear();
    bytes.swap(carry_);
    chunk.first_line = next_line_;
    chunk.overlong.clear();
    chunk.read_error = 0;
    while (!done_) {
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
                // A line the failure cut short is not a line.
                const std::size_t end = bytes.rfind('\n');
                bytes.resize(end == std::string::npos ? 0 : end + 1);
            }
            break;
        }
        bytes.resize(old + static_cast<std::size_t>(n));
        taken_ += static_cast<std::uint64_t>(n);
        if (skipping_) {
            const std::size_t end = bytes.find('\n', old);
            if (end == std::string::npos) {
                bytes.resize(old);
                continue;
            }
            bytes.erase(old, end + 1 - old);
            skipping_ = false;
        }
        const std::size_t last = bytes.rfind('\n');
        const std::size_t tail = last == std::string::npos ? 0 : last + 1;
        if (bytes.size() - tail > longest_line) {
            // Kept as an empty line, so that the numbers of the lines after it hold.
            bytes.resize(tail);
            chunk.overlong.push_back(
                static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n')));
            bytes += '\n';
            skipping_ = true;
            continue;
        }
        if (bytes.size() >= chunk_bytes && last != std::string::npos) {
            carry_.assign(bytes, tail, std::string::npos);
            bytes.resize(tail);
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
