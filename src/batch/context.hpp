// What one run of the batch filter shares between its parts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "batch/filter.hpp"
#include "batch/output.hpp"
#include "geodesy/geodesy.hpp"
#include "textio/shown_text.hpp"

namespace batch {

struct Context {
    const Settings& settings;
    Output& output;
    Messages& messages;
    Progress& progress;
    mapconv::geodesy::ProjectionConstants constants;
    std::uint64_t converted = 0;
    std::uint64_t rejected = 0;
    int status = all_converted;  // could_not_run once an input fails

    // The name of an input in messages.
    static std::string shown_name(const std::string& file) {
        return file == "-" ? "<stdin>" : textio::shown(file);
    }
    // "NAME:LINE: "
    static std::string where(std::string_view name, std::uint64_t line) {
        return std::string(name) + ':' + std::to_string(line) + ": ";
    }
    // An input that could not be opened or read: the system's message, status 2.
    void input_failed(std::string_view name, int error);
};

// Both kinds of run: lines of points, or reply files of the dialogues.
void run_lines(Context& context);
void run_replies(Context& context);

}  // namespace batch
