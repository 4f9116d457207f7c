/*
 * Passes a reader's device test and reads to the machine; a failure is reported first, then ends
 * the run.
 */
#include "textio/machine_reader.hpp"

namespace textio {

bool MachineReplies::is_device() const { return machine_.standard_input_is_device(); }

long MachineReplies::read(std::span<char> buffer) { return machine_.read_standard_input(buffer); }

void MachineReplies::fail(Error error) {
    machine_.write_standard_error(run_time_error_report(error));
    machine_.exit(1);
}

}  // namespace textio
