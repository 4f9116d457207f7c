// Pictures of the screens for the README: the real binary in a pseudo-terminal, driven
// as a user would, and what libvterm then shows written out as SVG, cell by cell.
// Usage: mapconv_screen_capture FOLDER (writes FOLDER/*.svg). Not a test: it asserts
// nothing beyond reaching each screen.

#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pty_session.hpp"

namespace {

using e2e::CellLook;
using e2e::Position;
using e2e::Session;

// ---- the picture ----

// The VGA text palette in the terminal's colour order (black red green yellow blue
// magenta cyan white, then bright): the program sends PC colours as these indices.
constexpr std::array<const char*, 16> vga = {
    "#000000", "#AA0000", "#00AA00", "#AA5500", "#0000AA", "#AA00AA", "#00AAAA", "#AAAAAA",
    "#555555", "#FF5555", "#55FF55", "#FFFF55", "#5555FF", "#FF55FF", "#55FFFF", "#FFFFFF",
};

// One cell as it is painted: colours resolved, reverse applied, bold as bright.
struct Paint {
    std::string text;
    const char* foreground;
    const char* background;
    bool underline;
};

// The terminal's default colours are light grey on black. The program sends nothing
// beyond the 16 colours; a picture of anything else would be wrong, so it stops.
Paint paint(const CellLook& look) {
    if (look.foreground < -1 || look.foreground > 15 || look.background < -1 || look.background > 15) {
        throw std::runtime_error("a colour beyond the 16 of the palette");
    }
    int fg = look.foreground < 0 ? 7 : look.foreground;
    int bg = look.background < 0 ? 0 : look.background;
    if (look.bold && fg < 8) fg += 8;
    if (look.reverse) std::swap(fg, bg);
    return Paint{look.text, vga[static_cast<std::size_t>(fg)], vga[static_cast<std::size_t>(bg)],
                 look.underline};
}

// DejaVu Sans Mono advances 1233/2048 em, so at this size 10 px a column, the same
// whether a renderer places each character or only the first of a run. Its box-drawing
// glyphs reach from 0.928 em above the baseline to 0.236 em below, 19.3 px, so rows of
// 19 join them up. Whole pixels, or neighbouring backgrounds show seams.
constexpr double font_size = 10.0 * 2048 / 1233;
constexpr int cell_width = 10;
constexpr int cell_height = 19;
constexpr int baseline = 15;
constexpr int margin = 10;

std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    std::string s = buffer;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string svg_of(const Session& s, std::string_view title) {
    const int rows = s.rows();
    const int columns = s.columns();
    std::vector<std::vector<Paint>> screen(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) screen[r].push_back(paint(s.look(Position{r, c})));
    }
    auto x_of = [](int column) { return margin + column * cell_width; };
    auto y_of = [](int row) { return margin + row * cell_height; };

    std::string out;
    const double width = 2 * margin + columns * cell_width;
    const double height = 2 * margin + rows * cell_height;
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" +
           number(height) + "\" viewBox=\"0 0 " + number(width) + " " + number(height) + "\">\n";
    out += "<title>" + escaped(title) + "</title>\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";
    out += "<g shape-rendering=\"crispEdges\">\n";

    // Backgrounds, a rectangle a run of one colour.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns;) {
            int end = c;
            while (end < columns && screen[r][end].background == screen[r][c].background) ++end;
            if (std::string_view(screen[r][c].background) != vga[0]) {
                out += "<rect x=\"" + number(x_of(c)) + "\" y=\"" + number(y_of(r)) + "\" width=\"" +
                       number((end - c) * cell_width) + "\" height=\"" + number(cell_height) +
                       "\" fill=\"" + screen[r][c].background + "\"/>\n";
            }
            c = end;
        }
    }
    out += "</g>\n";
    // Text, an element a run of one colour with every character at its own column, so
    // a font with another width cannot push the columns apart. No run holds a blank: a
    // browser collapses blanks in text whatever xml:space says, and the glyphs after them
    // would lose their positions.
    out += "<g font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Menlo, Consolas, monospace\" "
           "font-size=\"" + number(font_size) + "\">\n";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns;) {
            if (screen[r][c].text == " ") {
                ++c;
                continue;
            }
            const std::string_view colour = screen[r][c].foreground;
            int end = c;
            while (end < columns && screen[r][end].text != " " && screen[r][end].foreground == colour) ++end;
            std::string xs;
            std::string text;
            for (int k = c; k < end; ++k) {
                xs += (xs.empty() ? "" : " ") + number(x_of(k));
                text += escaped(screen[r][k].text);
            }
            out += "<text x=\"" + xs + "\" y=\"" + number(y_of(r) + baseline) + "\" fill=\"" +
                   screen[r][c].foreground + "\">" + text + "</text>\n";
            c = end;
        }
    }
    out += "</g>\n";
    // Underlines (the monochrome adapter's attribute 01h), then the PC's underline cursor.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (!screen[r][c].underline) continue;
            out += "<rect x=\"" + number(x_of(c)) + "\" y=\"" + number(y_of(r) + baseline + 1.5) +
                   "\" width=\"" + number(cell_width) + "\" height=\"1\" fill=\"" +
                   screen[r][c].foreground + "\"/>\n";
        }
    }
    if (s.cursor_visible()) {
        const Position at = s.cursor();
        const Paint& cell = screen.at(static_cast<std::size_t>(at.row)).at(static_cast<std::size_t>(at.column));
        out += "<rect x=\"" + number(x_of(at.column)) + "\" y=\"" +
               number(y_of(at.row) + cell_height - 3) + "\" width=\"" + number(cell_width) +
               "\" height=\"2\" fill=\"" + cell.foreground + "\"/>\n";
    }
    out += "</svg>\n";
    return out;
}

// ---- driving the program ----

[[noreturn]] void fail(const Session& s, const std::string& what) {
    throw std::runtime_error(what + "\n" + s.screen_dump() + s.error_output());
}

void wait_for_menu(Session& s) {
    if (!s.wait_until([&] { return e2e::menu_complete(s); })) fail(s, "no menu");
}

void wait_for_prompt(Session& s, std::string_view prompt, int reply_column) {
    if (!s.wait_until([&] { return e2e::prompt_ready(s, prompt, reply_column); })) {
        fail(s, "no prompt \"" + std::string(prompt) + "\"");
    }
}

struct Screen {
    const char* file;
    const char* title;
    std::vector<std::pair<std::string, std::string>> environment;
    int key;  // 0: the menu
    // Each reply with the prompt that asks for it and the column the reply starts in.
    struct Reply {
        const char* prompt;
        int column;
        const char* text;
    };
    std::vector<std::vector<Reply>> points;
};

constexpr int short_reply = 35;
constexpr int minutes_reply = 43;

std::vector<Screen::Reply> utm(const char* zone, const char* northing, const char* easting) {
    return {{"Enter U.T.M. zone number", short_reply, zone},
            {"Enter northing", short_reply, northing},
            {"Enter easting", short_reply, easting}};
}

std::vector<Screen::Reply> degrees(const char* latitude, const char* longitude) {
    return {{"Enter latitude N (deg)", short_reply, latitude},
            {"Enter longitude W (deg)", short_reply, longitude}};
}

std::vector<Screen::Reply> minutes(const char* latitude, const char* longitude) {
    return {{"Enter latitude N (deg, decimal min.)", minutes_reply, latitude},
            {"Enter longitude W (deg, decimal min.)", minutes_reply, longitude}};
}

const std::vector<Screen>& screens() {
    static const std::vector<Screen> all = {
        {"menu.svg", "mapconv: the menu", {}, 0, {}},
        {"menu-monochrome.svg", "mapconv: the menu on a monochrome screen (NO_COLOR=1)",
         {{"NO_COLOR", "1"}}, 0, {}},
        {"f1-utm-to-geographic.svg", "mapconv: F1, U.T.M. to latitude and longitude", {}, 1,
         {utm("18", "5038400.5", "460935.4375"), utm("34", "-3753918", "259577.25"),
          utm("13", "4427547.5", "500000"), utm("31", "5411505", "452441")}},
        {"f2-decimal-degrees-to-utm.svg", "mapconv: F2, latitude and longitude in decimal degrees to U.T.M.",
         {}, 2,
         {degrees("45.5", "75.5"), degrees("40", "105"), degrees("-33.9", "-18.4"),
          degrees("52", "-1")}},
        {"f3-degrees-minutes-to-utm.svg",
         "mapconv: F3, latitude and longitude in degrees and decimal minutes to U.T.M.", {}, 3,
         {minutes("45 30", "75 30"), minutes("38 53.2", "77 2.2"), minutes("-33 -54", "-18 -24"),
          minutes("48 51.4", "-2 -21.1")}},
    };
    return all;
}

void capture(const Screen& screen, const std::string& folder) {
    e2e::SessionOptions options;
    options.set_environment = screen.environment;
    Session s(options);
    wait_for_menu(s);
    if (screen.key != 0) {
        s.press_function_key(screen.key);
        for (const auto& point : screen.points) {
            for (const Screen::Reply& reply : point) {
                wait_for_prompt(s, reply.prompt, reply.column);
                s.type(reply.text);
                s.press(VTERM_KEY_ENTER);
            }
        }
        const Screen::Reply& first = screen.points.front().front();
        wait_for_prompt(s, first.prompt, first.column);
        const int last_row = 5 + static_cast<int>(screen.points.size()) - 1;
        if (!s.wait_until([&] { return s.text_at(Position{last_row, 6}, 4) != "    "; })) {
            fail(s, "the table is not filled");
        }
    }
    if (!s.wait_for_input_wait()) fail(s, "the program does not settle");
    const std::string path = folder + "/" + screen.file;
    std::ofstream file(path, std::ios::binary);
    file << svg_of(s, screen.title);
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        for (const Screen& screen : screens()) capture(screen, argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mapconv_screen_capture: %s\n", e.what());
        return 1;
    }
    return 0;
}
