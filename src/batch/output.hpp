// Standard output and standard error of the batch filter.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "batch/progress.hpp"

namespace batch {

// Standard output could not be written: the system's error number.
struct OutputFailure {
    int error;
};

// Buffered writes of whole records to a descriptor. Every failure is thrown, so nothing
// is lost quietly; a closed pipe raises SIGPIPE first, which ends the run as a filter's
// run ends. What has been written is always whole records: a write that fails part way
// into a file is cut back to its last whole record.
class Output {
public:
    explicit Output(int fd) : fd_(fd) {}
    void write(std::string_view records);  // whole records, each ended by '\n'
    void flush();

    // While held, no write is under way: what is out ends with a whole record.
    std::unique_lock<std::mutex> hold() { return std::unique_lock(mutex_); }

private:
    friend class Messages;
    void flush_held();
    void send(std::string_view records);

    static constexpr std::size_t capacity = 256 * 1024;
    int fd_;
    std::string buffer_;
    std::mutex mutex_;
};

// Writes all of bytes to fd, or returns the errno of the failure.
int write_all(int fd, std::string_view bytes);

// Messages on standard error: one line each, after the output before them, with the
// progress bar out of the way.
class Messages {
public:
    Messages(int fd, Output& output, Progress& progress)
        : fd_(fd), output_(output), progress_(progress) {}
    void write(std::string_view line);  // without its line end

private:
    int fd_;
    Output& output_;
    Progress& progress_;
};

}  // namespace batch
