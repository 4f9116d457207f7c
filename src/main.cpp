// mapconv: the converter on the controlling terminal.
#include <cstdio>
#include <string>

#include "command_line.hpp"
#include "platform/machine.hpp"
#include "platform/terminal.hpp"
#include "screens/menu.hpp"
#include "textio/shown_text.hpp"

int main(int argc, char** argv) {
    if (const auto status = handle_command_line(argc, argv)) return *status;
    std::string reason;
    auto terminal = platform::TerminalBackend::open(reason);
    if (!terminal) {
        // The reason may quote TERM, which is anyone's to set.
        std::fprintf(stderr, "mapconv: %s\n", textio::shown(reason).c_str());
        return 2;
    }
    platform::Machine machine(*terminal);
    terminal->configure(machine);
    machine.exit(screens::run_menu_loop(machine));
}
