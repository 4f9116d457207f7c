// A one-line progress bar on standard error: share of the bytes, points per second and
// the time left, redrawn at most ten times a second and erased at the end.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace batch {

class Progress {
public:
    // Draws nothing unless enabled. A total of 0 bytes is unknown: no share, no time left.
    Progress(int fd, bool enabled, std::uint64_t total_bytes);

    void update(std::uint64_t bytes_done, std::uint64_t points_done);
    void erase();  // before a message, and at the end; the next update draws again

private:
    using Clock = std::chrono::steady_clock;
    int fd_;
    bool enabled_;
    std::uint64_t total_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_draw_{};
    std::size_t drawn_ = 0;  // width of the bar on the screen, 0 when there is none
};

}  // namespace batch
