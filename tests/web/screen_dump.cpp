// The terminal program's screen on the headless machine, as JSON, for the page's browser
// tests to compare with: each cell's code and attribute, the rows as text, the cursor,
// the bells, the standard error and the exit status.
//   screen_dump [--monochrome] [--env NAME=VALUE]... [--input FILE] [KEY | TEXT]...
// F1..F12 press that key; any other argument is typed, '\n' as Enter. Without --input
// the keys type the replies; with it, the file is standard input (mapconv < FILE).
// The dump is taken when the run ends or waits for a key the arguments do not have.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless.hpp"
#include "platform/keys.hpp"
#include "platform/machine.hpp"
#include "screens/menu.hpp"

namespace {

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + '"';
}

}  // namespace

int main(int argc, char** argv) {
    platform::HeadlessBackend backend;
    backend.set_input_terminal(true);
    bool monochrome = false;
    std::vector<std::string> environment;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--monochrome") {
            monochrome = true;
        } else if (arg == "--env" && i + 1 < argc) {
            environment.emplace_back(argv[++i]);
        } else if (arg == "--input" && i + 1 < argc) {
            std::ifstream file(argv[++i], std::ios::binary);
            if (!file) {
                std::cerr << "screen_dump: cannot read " << argv[i] << '\n';
                return 2;
            }
            std::ostringstream bytes;
            bytes << file.rdbuf();
            backend.feed_input(bytes.str());
            backend.set_input_terminal(false);
        } else if (arg.size() >= 2 && arg[0] == 'F' && arg.find_first_not_of("0123456789", 1) == std::string::npos) {
            backend.press(platform::keys::function_key(std::stoi(arg.substr(1))));
        } else {
            backend.type(arg);
        }
    }
    backend.set_environment(environment);
    platform::Machine machine(backend);
    machine.set_video_mode(monochrome ? 7 : 3);
    try {
        machine.exit(screens::run_menu_loop(machine));
    } catch (const platform::Exited&) {
    } catch (const platform::KeysExhausted&) {
    }

    std::string out = "{\"cells\":[";
    for (int row = 0; row < machine.rows(); ++row) {
        out += row > 0 ? ",[" : "[";
        for (int column = 0; column < 80; ++column) {
            const platform::Cell cell = machine.cell(row, column);
            if (column > 0) out += ',';
            out += '[' + std::to_string(cell.character) + ',' + std::to_string(cell.attribute) + ']';
        }
        out += ']';
    }
    out += "],\"text\":[";
    const std::string text = machine.screen_text();
    for (std::size_t start = 0, row = 0; start < text.size(); ++row) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        out += (row > 0 ? "," : "") + json_string(text.substr(start, end - start));
        start = end + 1;
    }
    const platform::CursorState cursor = machine.read_cursor();
    out += "],\"cursor\":[" + std::to_string(cursor.row) + ',' + std::to_string(cursor.column) + ']';
    out += ",\"bells\":" + std::to_string(backend.bells());
    out += ",\"stderr\":" + json_string(backend.error_output());
    out += ",\"status\":" + (backend.exit_status() ? std::to_string(*backend.exit_status()) : "null");
    std::cout << out << "}\n";
}
