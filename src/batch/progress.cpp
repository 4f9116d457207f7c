/*
 * Keeps one status line on a terminal by returning to its start and writing over it. Each update
 * composes either a bar with the time left or a plain count, and drawn_ remembers how much of the
 * screen line has to be covered. Erasing blanks that width and sets it to zero, which also lets
 * the next update draw at once. The class has no lock, so its calls must not overlap.
 */
#include "batch/progress.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "batch/output.hpp"

namespace batch {

Progress::Progress(int fd, bool enabled, std::uint64_t total_bytes)
    : fd_(fd), enabled_(enabled), total_(total_bytes) {}

void Progress::update(std::uint64_t bytes_done, std::uint64_t points_done) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    if (drawn_ > 0 && now - last_draw_ < std::chrono::milliseconds(100)) return;
    last_draw_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(points_done) / seconds : 0;
    char text[128];
    int length;
    // Bytes beyond the total, as from a file that grew, get the plain count: the unsigned
    // subtraction below would wrap and the bar would overrun its width.
    if (total_ > 0 && bytes_done <= total_) {
        constexpr int bar_width = 30;
        const double share = static_cast<double>(bytes_done) / static_cast<double>(total_);
        const int filled = static_cast<int>(share * bar_width);
        // Assumes the pace so far holds: 25 of 100 bytes in 10 seconds leaves 10 * 75 / 25 = 30
        // seconds.
        const double left =
            bytes_done > 0 ? seconds * static_cast<double>(total_ - bytes_done) /
                                 static_cast<double>(bytes_done)
                           : 0;
        const auto left_s = static_cast<long>(left + 0.5);
        // At a share of 0.25, filled is 7 (7.5 cut down), so 7 marks and 23 blanks follow " 25%".
        length = std::snprintf(text, sizeof text, "%3d%% [%.*s%*s] %.0f points/s, %ld:%02ld left",
                               static_cast<int>(share * 100), filled,
                               "##############################", bar_width - filled, "", rate,
                               left_s / 60, left_s % 60);
    } else {
        length = std::snprintf(text, sizeof text, "%llu points, %.0f points/s",
                               static_cast<unsigned long long>(points_done), rate);
    }
    const auto width = static_cast<std::size_t>(length > 0 ? length : 0);
    std::string line = "\r";
    line.append(text, width);
    if (drawn_ > width) line.append(drawn_ - width, ' ');  // over the longer text before
    // The widest text so far is kept, so erase also covers blanks written over a longer one.
    drawn_ = std::max(drawn_, width);
    (void)write_all(fd_, line);
}

void Progress::erase() {
    if (drawn_ == 0) return;
    std::string line = "\r";
    line.append(drawn_, ' ');
    line += '\r';
    (void)write_all(fd_, line);
    drawn_ = 0;
}

}  // namespace batch
