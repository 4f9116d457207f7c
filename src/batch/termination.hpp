// SIGTERM, SIGINT and SIGHUP during a run: the record being written is finished, the
// progress bar erased, and the run then ends as death by that signal, so that what was
// written is whole records and the caller still sees the signal.
#pragma once

#include <csignal>
#include <thread>

#include "batch/output.hpp"
#include "batch/progress.hpp"

namespace batch {

class TerminationGuard {
public:
    // Signals ignored when the run starts (nohup, a background job) stay ignored.
    TerminationGuard(Output& output, Progress& progress);
    ~TerminationGuard();
    TerminationGuard(const TerminationGuard&) = delete;
    TerminationGuard& operator=(const TerminationGuard&) = delete;

private:
    void watch();

    static constexpr int signals[] = {SIGTERM, SIGINT, SIGHUP};
    Output& output_;
    Progress& progress_;
    int wake_[2] = {-1, -1};  // the handler writes the signal's number; 0 ends the watch
    struct sigaction before_[3] {};
    bool caught_[3] = {};
    std::thread watcher_;
};

}  // namespace batch
