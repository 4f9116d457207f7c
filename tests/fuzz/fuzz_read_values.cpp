// Any input bytes, typed or redirected, end in stored values or in one of the reader's
// errors: never a crash, a hang, a read past a buffer, or a value no rule can store.
//
// Byte 0 chooses the setting: bit 0 standard input is the keyboard (the bytes are typed
// as keys) rather than a file; bits 1-2 the target list. The rest is the input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/headless.hpp"
#include "platform/keys.hpp"
#include "platform/machine.hpp"
#include "textio/errors.hpp"
#include "textio/machine_reader.hpp"

namespace {

// The errors a reading may end with, by number.
constexpr int listed_errors[] = {6100, 6101, 6102, 6103, 6104, 6302, 6303,
                                 6407, 6500, 6501, 6502, 6503, 6504};

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "fuzz_read_values: %s\n", what);
    std::abort();
}

bool is_listed_report(const std::string& output) {
    for (const int number : listed_errors) {
        if (output == textio::run_time_error_report(static_cast<textio::Error>(number))) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool keyboard = (data[0] & 1) != 0;
    const int shape = data[0] >> 1 & 3;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    auto backend = std::make_unique<platform::HeadlessBackend>();
    auto machine = std::make_unique<platform::Machine>(*backend);
    textio::MachineReader reader(*machine);
    if (keyboard) {
        backend->set_input_terminal(true);
        machine->set_cursor_position(23, 43);
        for (const char c : input) {
            if (c == 0x03) continue;  // Ctrl-C ends the run in the machine, not in the reader
            backend->type(std::string_view(&c, 1));
        }
        backend->press(platform::keys::enter);
        backend->press(platform::keys::ctrl_d);  // then the end of the input
    } else {
        backend->feed_input(input);
    }

    std::int32_t first_integer = 0, second_integer = 0;
    float first_real = 0, second_real = 0;
    std::vector<textio::Target> targets;
    switch (shape) {
        case 0: targets = {first_integer}; break;
        case 1: targets = {first_real}; break;
        case 2: targets = {first_integer, first_real}; break;  // degrees and minutes
        default: targets = {first_real, second_real}; break;
    }

    // Every reading takes at least one character, so the input runs out within this many.
    const std::size_t readings = size + 4;
    for (std::size_t reading = 0; reading < readings; ++reading) {
        try {
            reader.read_values(targets);
        } catch (const platform::Exited& exited) {
            if (exited.status != 1) finding("exit status other than 1");
            if (!is_listed_report(backend->error_output())) finding("not exactly one listed report");
            return 0;
        } catch (const platform::KeysExhausted&) {
            finding("read past the end of the input");
        }
        if (!backend->error_output().empty()) finding("a report, yet the reading returned");
        for (const float value : {first_real, second_real}) {
            if (!std::isfinite(value)) finding("a real beyond the float range was stored");
        }
        for (const std::int32_t value : {first_integer, second_integer}) {
            if (value == std::numeric_limits<std::int32_t>::min()) finding("-2147483648 was stored");
        }
    }
    finding("a reading that consumed nothing");
}
