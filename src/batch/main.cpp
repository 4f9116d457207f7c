// mapconv-batch: the conversions of mapconv as a Unix filter.
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>
#include <malloc.h>
#include <tbb/info.h>
#include <unistd.h>

#include "batch/filter.hpp"
#include "textio/shown_text.hpp"

namespace {

// Given to CLI::App as the opening text of --help, with its line breaks set by hand.
constexpr const char* description =
    "Converts map coordinates line by line on the Clarke 1866 ellipsoid, U.T.M. scale\n"
    "factor 0.9996, every number bit for bit the one the interactive mapconv gives.\n"
    "Reads the FILEs in order, or standard input when there are none or a FILE is -,\n"
    "and writes to standard output.\n";

// A raw string, so its quotes, # signs and line breaks stand as typed. It repeats defaults, option
// names and exit statuses that are set elsewhere in the program, so a change to one of those has
// to be made here too.
constexpr const char* footer = R"(Input forms, one point a line, values separated by blanks, tabs or commas;
latitudes north and longitudes west, south and east negative:
  utm      zone, northing, easting in metres     18 5038400.5 460935.44
  degrees  latitude, longitude, decimal degrees  45.5 75.5
  minutes  latitude degrees and minutes,         45 30 75 30
           then longitude degrees and minutes
That convention of mapconv, north and west positive and the latitude first,
stays the default; --east and --lon-lat change it for the input and for csv and
jsonl output. A hemisphere letter may end an angle, whatever the convention:
33.9S 18.4E, 45 30.0N 75 30.0W; one that disagrees with a sign rejects the line.
Values are read as mapconv reads a reply (E or D exponents, radix#digits for the
integers). Blank lines and lines whose first character is # are skipped, and kept
in row output; fields after the values are carried to the end of the output line.
A line that cannot be read or fails mapconv's range check is reported on standard
error as FILE:LINE: reason, and the run goes on.

Output: row is the results row of the mapconv screen. csv and jsonl name each
record's FILE (- for standard input) and its line within that file, and give each
stored value in full: every real as the shortest decimal text that reads back to
the same 32-bit float, so the exact 32-bit results can be recovered from it.
Each line is answered as soon as it has come, on a pipe too; records are written
whole.

Exit status: 0 every point converted, 1 some line rejected, 2 a usage error or an
input or the output that could not be used; a closed output pipe ends the run by
SIGPIPE (141 in the shell), and SIGTERM, SIGINT, SIGHUP end it after a whole record.)";

// Replaces the usage line of the help alone; the option list and the rest of the layout stay those
// of CLI::Formatter.
class Formatter : public CLI::Formatter {
public:
    // A fixed line in place of the one CLI11 builds from the registered options. The app argument
    // has no name because nothing in the line depends on what is registered.
    std::string make_usage(const CLI::App*, std::string name) const override {
        return "Usage: " + name + " [OPTION]... [FILE]...\n";
    }
};

}  // namespace

// Options are parsed straight into settings where a type allows it. Names and flags that need
// translating go through locals, the combinations are checked after parsing, and only then does
// batch::run start. A usage error therefore returns before any input has been opened.
int main(int argc, char** argv) {
    batch::Settings settings;
    // Set before parsing because -j is bound to this same variable: the option overwrites it when
    // given and leaves it alone otherwise. The range check of -j sees typed values only, not this
    // one.
    settings.jobs = static_cast<int>(tbb::info::default_concurrency());

    CLI::App app{description, "mapconv-batch"};
    app.formatter(std::make_shared<Formatter>());
    app.footer(footer);
    app.set_version_flag("--version", std::string("mapconv-batch ") + MAPCONV_VERSION);
    // The keys have to match the names IsMember accepts for --from below. A name accepted there
    // but absent here would make forms.at throw outside the try block.
    const std::map<std::string, batch::Form> forms{
        {"utm", batch::Form::utm}, {"degrees", batch::Form::degrees}, {"minutes", batch::Form::minutes}};
    // The same pairing with the names that --output accepts.
    const std::map<std::string, batch::Format> formats{
        {"row", batch::Format::row}, {"csv", batch::Format::csv}, {"jsonl", batch::Format::jsonl}};
    std::string form;
    // The default of --output. The form has no such default, since --from is required.
    std::string format = "row";
    // A missing --from, or a name outside the list, comes out of app.parse as a ParseError, so
    // form holds one of the three names once parsing has succeeded.
    app.add_option("-f,--from", form, "input form: utm, degrees or minutes (F1, F2, F3)")
        ->required()
        ->check(CLI::IsMember({"utm", "degrees", "minutes"}))
        ->option_text("FORM");
    app.add_option("-o,--output", format, "output: row (the default), csv or jsonl")
        ->check(CLI::IsMember({"row", "csv", "jsonl"}))
        ->option_text("FORMAT");
    app.add_flag("--replies", settings.replies,
                 // CLI11 indents the line after a line break
                 "the input is a reply file of mapconv for the form,\n"
                 "read as mapconv < FILE reads it after F1, F2 or F3");
    app.add_flag("--strict", settings.strict, "stop at the first rejected line");
    app.add_flag("--mark-rejected", settings.mark_rejected,
                 "in row output, a line * (then any carried fields) for\n"
                 "each rejected line: one output line per input line");
    // This flag and --lon-lat set separate members of one Convention, so they can be given singly
    // or together.
    app.add_flag("--east", settings.convention.east,
                 "longitudes east positive, in the input and in csv\n"
                 "and jsonl (default: west positive, as in mapconv)");
    app.add_flag("--lon-lat", settings.convention.lon_lat,
                 "the longitude first, in the input and in csv and\n"
                 "jsonl (default: the latitude first)");
    app.add_flag("--header", settings.header, "skip the first line of each input");
    // The delimiter splits a single argument: lat,lon gives two names. Whether that is the right
    // number depends on the form, so it is checked after parsing.
    app.add_option("--columns", settings.columns,
                   "take the values from these columns of a CSV input\n"
                   "with a header line, named in the order of the form\n"
                   "(implies --header)")
        ->delimiter(',')
        ->option_text("NAME,...");
    // Neither progress flag is bound to a variable. The option pointers are kept so that count()
    // can tell, after parsing, whether each was given.
    CLI::Option* progress = app.add_flag("--progress")->description(
        "a progress bar on standard error (by default only\n"
        "on a terminal, for input files of over 1 MB)");
    CLI::Option* no_progress = app.add_flag("--no-progress")->description("no progress bar");
    app.add_option("-j,--jobs", settings.jobs, "threads that convert (default: every processor)")
        ->check(CLI::Range(1, 1024))
        ->option_text("N");
    // The blank option text stands in for the type that CLI11 would print after FILE in the help.
    app.add_option("FILE", settings.files, "input files; - is standard input")->option_text(" ");

    try {
        // CLI11 reports --help and --version by exceptions as well. Their types derive from
        // ParseError, so they must be caught before it, or asking for help would be answered as a
        // usage error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Prints the help and returns CLI11's success code.
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Every message of the program says whose it is, CLI11's too; the argument it
        // quotes is shown as every message shows a name.
        std::string text = "mapconv-batch: " + textio::shown(e.what()) +
                           "\nmapconv-batch: see mapconv-batch --help\n";
        (void)!::write(STDERR_FILENO, text.data(), text.size());
        // Used instead of CLI11's own code for the error, so that the exit status stays among
        // those the footer lists.
        return batch::could_not_run;
    }
    // Neither lookup can fail here: the IsMember checks let through only names that are keys of
    // the maps.
    settings.form = forms.at(form);
    settings.format = formats.at(format);
    // The checks attached to the options look at one option each, so a clash between options is
    // caught here.
    if (settings.replies && (settings.header || !settings.columns.empty())) {
        std::fputs("mapconv-batch: --header and --columns are not for --replies\n", stderr);
        return batch::could_not_run;
    }
    // An empty list means that --columns was not given, so only a list with names in it is counted
    // against the form.
    if (!settings.columns.empty()) {
        const std::size_t wanted = points::value_count(settings.form);
        if (settings.columns.size() != wanted) {
            std::fprintf(stderr, "mapconv-batch: --columns: -f %s takes %zu names, not %zu\n",
                         form.c_str(), wanted, settings.columns.size());
            return batch::could_not_run;
        }
    }
    // With neither flag the choice stays as Settings initialises it. With both, the later
    // assignment wins and there is no bar.
    if (progress->count() > 0) settings.progress = batch::ProgressChoice::on;
    if (no_progress->count() > 0) settings.progress = batch::ProgressChoice::off;  // the safer
    settings.end_on_signals = true;
    // Buffers of long lines go back to the system when freed, rather than raising glibc's
    // threshold and staying in the arenas of the jobs' threads: the budget of the chunks
    // in flight is then the memory the run takes.
    (void)::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Bare descriptors are enough, since Output and Messages write with ::write and leave no
    // records in a stdio buffer. The result becomes the exit status of the process.
    return batch::run(settings, STDOUT_FILENO, STDERR_FILENO);
}
