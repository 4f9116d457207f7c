// The interactive program's command line: --help and --version, and nothing that
// changes what the program does.
#pragma once

#include <optional>

// Answers --help or --version on standard output, or refuses any other argument with
// one line on standard error; then the result is the exit status. Empty when there are
// no arguments and the run goes on.
std::optional<int> handle_command_line(int argc, char** argv);
