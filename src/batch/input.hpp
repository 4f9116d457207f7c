// The inputs of the batch filter: named files or standard input, cut into chunks of
// whole lines so that memory stays flat however long the input is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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

// Bytes that grow without being cleared first: a read fills what is added.
class Bytes {
public:
    Bytes() = default;
    Bytes(const Bytes& other) { append(other.view()); }
    Bytes& operator=(const Bytes& other) {
        if (this != &other) {
            clear();
            append(other.view());
        }
        return *this;
    }
    Bytes(Bytes&& other) noexcept { swap(other); }
    Bytes& operator=(Bytes&& other) noexcept {
        Bytes taken(std::move(other));
        swap(taken);
        return *this;
    }
    std::string_view view() const { return {data_.get(), size_}; }
    char* data() { return data_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    void clear() { size_ = 0; }
    void resize(std::size_t n);  // bytes beyond the old size are undefined
    void append(std::string_view text);
    void erase(std::size_t at, std::size_t count);
    void release();  // gives the memory back
    void swap(Bytes& other) noexcept;

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Whole lines of an input, in the order read.
struct LineChunk {
    Bytes bytes;                   // each line ended by '\n', but perhaps the input's last
    std::uint64_t first_line = 1;  // its number in the input, from 1
    std::uint64_t lines = 0;
    std::vector<std::uint64_t> overlong;  // lines cut out for their length; empty in bytes
    std::uint64_t input_bytes = 0;        // bytes of the input taken through this chunk
    int read_error = 0;                   // errno: the input could not be read after these lines
    bool waits = false;  // no more input was ready: to be answered before reading on

    std::string_view text() const { return bytes.view(); }
};

class ChunkReader {
public:
    static constexpr std::size_t chunk_bytes = 128 * 1024;
    static constexpr std::size_t longest_line = 1024 * 1024;
    static constexpr std::size_t most_lines = 8192;

    // Chunks of at most max_lines lines (and 1 at the least).
    explicit ChunkReader(int fd, std::size_t max_lines = most_lines);

    // The next chunk: about chunk_bytes, or fewer lines when no more input is ready yet
    // (a pipe, a terminal); false, with nothing in it, at the end.
    bool next(LineChunk& chunk);

private:
    bool more_ready() const;

    int fd_;
    bool regular_;        // a file: always ready until its end
    bool last_full_ = false;  // the last read filled what it asked for
    std::size_t max_lines_;
    Bytes carry_;  // what follows the last chunk: lines not yet passed on
    std::uint64_t next_line_ = 1;
    std::uint64_t taken_ = 0;
    bool done_ = false;
    bool skipping_ = false;  // inside a line too long to keep
};

}  // namespace batch
