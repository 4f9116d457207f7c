// The machine's world in a test: scripted keys and input, everything else recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.hpp"

namespace platform {

// Thrown by HeadlessBackend::exit so that a test observes the end of a run.
struct Exited {
    int status;
};

// Thrown when the program waits for a key that the script does not have.
struct KeysExhausted {};

class HeadlessBackend final : public Backend {
public:
    // ---- the script ----
    void press(std::uint16_t keystroke);
    // Each character as the US-layout key that types it ('\r' and '\n' as Enter).
    void type(std::string_view text);
    void feed_input(std::string_view bytes);  // standard input bytes, when it is not the terminal
    void set_input_terminal(bool terminal) { input_terminal_ = terminal; }
    void set_input_failure(bool failing) { input_failure_ = failing; }
    void set_environment(std::vector<std::string> entries) { environment_ = std::move(entries); }
    void set_clock(DateTime now) { clock_ = now; }

    // ---- what happened ----
    const std::string& error_output() const { return error_output_; }
    int bells() const { return bells_; }
    std::optional<int> exit_status() const { return exit_status_; }
    const std::vector<std::string>& printed_screens() const { return printed_screens_; }
    std::size_t keys_left() const { return keys_.size(); }
    std::size_t input_left() const { return input_.size() - input_position_; }

    // ---- Backend ----
    std::uint16_t wait_keystroke(const Machine& machine) override;
    long read_input(const Machine& machine, std::span<char> buffer) override;
    bool input_is_terminal() const override { return input_terminal_; }
    void write_error(std::string_view bytes) override { error_output_.append(bytes); }
    void bell(const Machine&) override { ++bells_; }
    [[noreturn]] void exit(const Machine& machine, int status) override;
    [[noreturn]] void end_by_signal(const Machine& machine, int number) override;
    DateTime now() const override { return clock_; }
    const std::vector<std::string>& environment() const override { return environment_; }
    void print_screen(const Machine& machine, std::string_view text) override;

private:
    std::deque<std::uint16_t> keys_;
    std::string input_;
    std::size_t input_position_ = 0;
    bool input_terminal_ = false;
    bool input_failure_ = false;
    std::vector<std::string> environment_;
    DateTime clock_{1988, 3, 5, 9, 5, 3, 0};
    std::string error_output_;
    int bells_ = 0;
    std::optional<int> exit_status_;
    std::vector<std::string> printed_screens_;
};

}  // namespace platform
