// The command line of the interactive program, run with no terminal at all: --help and
// --version must answer without one, anything else is refused in one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_session.hpp"

namespace e2e {
namespace {

DetachedRun run_with(const std::vector<std::string>& arguments) {
    return run_without_terminal({}, default_deadline, arguments);
}

std::string refusal(const std::string& argument) {
    return "mapconv: unexpected argument '" + argument + "' (see mapconv --help)\n";
}

TEST(CommandLine, VersionPrintsNameAndVersionWithoutATerminal) {
    const DetachedRun run = run_with({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standard_output, "mapconv " MAPCONV_VERSION "\n");
    EXPECT_EQ(run.error_output, "");
}

TEST(CommandLine, HelpDescribesTheProgramWithoutATerminal) {
    for (const char* flag : {"--help", "-h"}) {
        const DetachedRun run = run_with({flag});
        EXPECT_EQ(run.status, 0) << flag;
        EXPECT_EQ(run.error_output, "") << flag;
        for (const char* part : {"Usage: mapconv", "--version", "F1", "F3", "TRQPRG", "NO_COLOR",
                                 "Exit status", "mapconv(1)"}) {
            EXPECT_NE(run.standard_output.find(part), std::string::npos) << flag << ": " << part;
        }
    }
}

TEST(CommandLine, AnyOtherArgumentIsRefusedWithStatus2) {
    struct Case {
        std::vector<std::string> arguments;
        std::string refused;
    };
    const Case cases[] = {
        {{"x"}, "x"},
        {{"--verbose"}, "--verbose"},
        {{"-v"}, "-v"},
        {{""}, ""},
        {{"points.txt", "more.txt"}, "points.txt"},
        {{"--", "x"}, "--"},  // no operands at all, so not even the separator
        {{"\x1b]0;x\x07\x1b[2J\n"}, "\\x1b]0;x\\x07\\x1b[2J\\x0a"},  // shown, not sent
    };
    for (const Case& c : cases) {
        const DetachedRun run = run_with(c.arguments);
        EXPECT_EQ(run.status, 2) << c.refused;
        EXPECT_EQ(run.error_output, refusal(c.refused));
        EXPECT_EQ(run.standard_output, "") << c.refused;
    }
}

}  // namespace
}  // namespace e2e
