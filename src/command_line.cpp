/*
 * Settles the arguments before the interactive run starts, with CLI11 doing the parsing. Help and
 * version requests leave the parser as exceptions, which the library prints and turns into an exit
 * status. A parse error or a leftover argument goes through refuse() instead, so both give one
 * line on standard error and status 2.
 */
#include "command_line.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "textio/shown_text.hpp"

namespace {

// After the usage line and the options, as the help of a filter reads.
constexpr const char* footer =
    "Converts map coordinates on the Clarke 1866 ellipsoid, full screen on this terminal:\n"
    "U.T.M. zone, northing and easting to latitude and longitude (F1), and latitude and\n"
    "longitude to U.T.M., typed in decimal degrees (F2) or in degrees and decimal minutes\n"
    "(F3). Latitudes are degrees north and longitudes degrees west; south and east are\n"
    "negative. 999 at the first prompt returns to the menu; any other key there ends the\n"
    "run. Replies may come from a file: mapconv < replies.txt\n\n"
    "Environment: TRQPRG, TRQSNO, NO_COLOR, TERM, ESCDELAY.\n"
    "Exit status: 0 at the end of the run, 1 after a reply that cannot be read,\n"
    "2 without a usable terminal or with an unexpected argument, 130 after Ctrl-C.\n"
    "See mapconv(1).";

int refuse(const std::string& what) {
    // The text goes in as an argument of %s, so a percent sign typed by the user is printed as it
    // stands.
    std::fprintf(stderr, "mapconv: %s (see mapconv --help)\n", what.c_str());
    return 2;
}

}  // namespace

std::optional<int> handle_command_line(int argc, char** argv) {
    if (argc <= 1) return std::nullopt;
    CLI::App app("", "mapconv");
    app.set_version_flag("--version", "mapconv " MAPCONV_VERSION);
    app.footer(footer);
    // Extras come back to be refused in the program's own words.
    app.allow_extras();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // CallForHelp and CallForVersion derive from ParseError, so their handlers must stay ahead
        // of the general one, or --help would be refused with status 2.
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return refuse(textio::shown(e.what()));
    }
    const std::vector<std::string> extras = app.remaining();
    // One leftover is enough to refuse: "mapconv a b" names 'a' and stops there.
    if (!extras.empty()) return refuse("unexpected argument '" + textio::shown(extras.front()) + "'");
    return std::nullopt;
}
