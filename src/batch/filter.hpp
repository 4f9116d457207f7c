// The batch filter: every point of the inputs converted, in input order, on any number
// of threads with the same bytes out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/line_fields.hpp"
#include "batch/records.hpp"

namespace batch {

enum class ProgressChoice { automatic, on, off };

struct Settings {
    Form form = Form::degrees;
    Format format = Format::row;
    bool replies = false;  // the inputs are reply files of the interactive program
    bool strict = false;   // stop at the first rejected line
    bool mark_rejected = false;  // a marker line in a row output for each rejected line
    bool end_on_signals = false;  // SIGTERM, SIGINT, SIGHUP end the run between records
    ProgressChoice progress = ProgressChoice::automatic;
    int jobs = 1;
    Convention convention;             // of the geographic values of lines and records
    bool header = false;               // the first line of each input is a header
    std::vector<std::string> columns;  // the values from these columns of a CSV file; header too
    std::vector<std::string> files;  // "-" is standard input; none means standard input
};

// The exit statuses.
inline constexpr int all_converted = 0;
inline constexpr int some_rejected = 1;
inline constexpr int could_not_run = 2;  // a usage error, an unreadable input or output

// Runs the filter, writing to the descriptors given; returns the exit status.
int run(const Settings& settings, int output_fd, int error_fd);

}  // namespace batch
