// The inputs of the batch filter: named files or standard input, cut into chunks of
// whole lines so that memory stays flat however long the input is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace batch {

// One input, open for reading: a named file, or standard input for "-".
class InputFile {
public:
    explicit InputFile(const std::string& name);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    int fd() const { return fd_; }
    int open_error() const { return error_; }  // errno of a failed open, else 0

private:
    int fd_ = -1;
    bool owned_ = false;
    int error_ = 0;
};

// The bytes of a regular file, or 0 when its size is not known (a pipe, a terminal).
std::uint64_t regular_file_size(const std::string& name);

// Whole lines of an input, in the order read.
struct LineChunk {
    std::string bytes;             // each line ended by '\n', but perhaps the input's last
    std::uint64_t first_line = 1;  // its number in the input, from 1
    std::uint64_t lines = 0;
    std::vector<std::uint64_t> overlong;  // lines cut out for their length; empty in bytes
    std::uint64_t input_bytes = 0;        // bytes of the input taken through this chunk
    int read_error = 0;                   // errno: the input could not be read after these lines
    bool typed = false;                   // from a terminal: to be answered before the next line
};

class ChunkReader {
public:
    static constexpr std::size_t chunk_bytes = 128 * 1024;
    static constexpr std::size_t longest_line = 1024 * 1024;

    explicit ChunkReader(int fd);

    // The next chunk of about chunk_bytes; false, with nothing in it, at the end.
    bool next(LineChunk& chunk);

private:
    int fd_;
    bool terminal_;  // a person types the lines: each read ends a chunk
    std::string carry_;  // the start of a line not yet ended
    std::uint64_t next_line_ = 1;
    std::uint64_t taken_ = 0;
    bool done_ = false;
    bool skipping_ = false;  // inside a line too long to keep
};

}  // namespace batch
