/*
 * Plays a scripted session: queued keystrokes come out first in, first out, and fed bytes are read
 * at an advancing position. Nothing waits; an empty key queue throws, while spent input reads as 0
 * bytes.
 */
#include "platform/headless.hpp"

#include <algorithm>
#include <cstring>

#include "platform/keys.hpp"

namespace platform {

void HeadlessBackend::press(std::uint16_t keystroke) { keys_.push_back(keystroke); }

void HeadlessBackend::type(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A byte no US key types arrives as the PC's Alt-keypad entry would: no scan code.
        keys_.push_back(keys::for_character(byte).value_or(keys::keystroke(0, byte)));
    }
}

void HeadlessBackend::feed_input(std::string_view bytes) { input_.append(bytes); }

std::uint16_t HeadlessBackend::wait_keystroke(const Machine&) {
    // Tested first because front() on an empty queue is undefined.
    if (keys_.empty()) throw KeysExhausted{};
    const std::uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
}

long HeadlessBackend::read_input(const Machine&, std::span<char> buffer) {
    if (input_failure_) return -1;
    // Count stops at the bytes left, so the subtraction cannot wrap: 10 fed, 8 read, buffer of 4
    // gives 2.
    const std::size_t count = std::min(buffer.size(), input_.size() - input_position_);
    std::memcpy(buffer.data(), input_.data() + input_position_, count);
    input_position_ += count;
    return static_cast<long>(count);
}

void HeadlessBackend::exit(const Machine&, int status) {
    // Stored before the throw, which skips anything after it; signal 2 arrives here as 130.
    exit_status_ = status;
    throw Exited{status};
}

void HeadlessBackend::end_by_signal(const Machine& machine, int number) { exit(machine, 128 + number); }

void HeadlessBackend::print_screen(const Machine&, std::string_view text) {
    printed_screens_.emplace_back(text);
}

}  // namespace platform
