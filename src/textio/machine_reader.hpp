// The reader of the screens: replies from standard input of the machine.
#pragma once

#include <span>

#include "platform/machine.hpp"
#include "textio/reader.hpp"

namespace textio {

// Standard input is DOS handle 0; an unreadable reply writes the run-time error report
// to standard error and ends the run with status 1.
class MachineReplies : public ReplySource {
public:
    explicit MachineReplies(platform::Machine& machine) : machine_(machine) {}
    bool is_device() const override;
    long read(std::span<char> buffer) override;
    [[noreturn]] void fail(Error error) override;

private:
    platform::Machine& machine_;
};

// A Reader with the machine as its source, one for the run.
class MachineReader : private MachineReplies, public Reader {
public:
    explicit MachineReader(platform::Machine& machine)
        : MachineReplies(machine), Reader(static_cast<ReplySource&>(*this)) {}
};

}  // namespace textio
