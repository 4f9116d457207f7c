// mapconv in a web page: the machine on the page's backend. The page reads the tables
// below before the run starts, so its keys, glyphs and looks are the program's own.
#include <string>

#include <emscripten.h>

#include "platform/machine.hpp"
#include "platform/web.hpp"
#include "screens/menu.hpp"

extern "C" {
EMSCRIPTEN_KEEPALIVE const char* mapconv_web_key_table() {
    static const std::string table = platform::web_key_table();
    return table.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* mapconv_web_monochrome_table() {
    static const std::string table = platform::web_monochrome_table();
    return table.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* mapconv_web_glyphs() {
    static const std::string glyphs = platform::web_glyphs();
    return glyphs.c_str();
}
}

int main() {
    platform::WebBackend backend;
    platform::Machine machine(backend);
    backend.configure(machine);
    machine.exit(screens::run_menu_loop(machine));
}
