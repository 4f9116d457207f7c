/*
 * Runs the program from the menu: a function key selects a conversion mode, the conversion screen
 * is drawn, and an entry dialogue runs until it returns to the menu. One session lives across all
 * passes and carries the mode, the display settings, the projection constants and the record to
 * the screen and dialogue code. The display settings are read once before the loop; the choice
 * between colour and monochrome follows from them and has to be made before anything is drawn with
 * it.
 */
#include "screens/menu.hpp"

#include <array>
#include <string_view>

#include "display/keyboard.hpp"
#include "display/screen.hpp"
#include "screens/attributes.hpp"
#include "screens/conversion_screen.hpp"
#include "screens/dialogues.hpp"
#include "screens/session.hpp"

namespace screens {
namespace {

//                                  colour  monochrome
constexpr AttributePair title       {0x20,   0x70};  // black on green / on light grey
constexpr AttributePair hint        {0x4E,   0x0F};  // yellow on red / white on black
constexpr AttributePair key_label   {0x30,   0x70};  // black on cyan / on light grey
constexpr AttributePair description {0x04,   0x07};  // red on black / light grey on black

// Starts in colour. The namespace qualifier is needed because each member hides the constant of
// the same name.
struct MenuAttributes {
    Attribute title = screens::title.colour;
    Attribute hint = screens::hint.colour;
    Attribute key_label = screens::key_label.colour;
    Attribute description = screens::description.colour;
};

struct MenuKey {
    std::int16_t row;
    std::string_view label;
    std::string_view description;
};
// Each description is written where its label left the cursor, column 14.
constexpr std::array<MenuKey, 4> menu_keys = {{
    {12, " F1 ", " - U.T.M. to latitude, longitude"},
    {14, " F2 ", " - lat., long. to U.T.M. (input in decimal deg)"},
    {16, " F3 ", " - lat., long. to U.T.M. (input in deg, decimal m)"},
    {18, " F4 ", " - end run  "},
}};
// Labels are four characters wide, so 10 + 4 gives the column 14 where the descriptions start; a
// label of another width would shift its description.
constexpr std::int16_t key_column = 10;

// Keyboard scan codes, not characters: function keys have no character code. F4 needs no constant
// because it shares the default case with the remaining keys.
constexpr std::int16_t scan_f1 = 0x3B;
constexpr std::int16_t scan_f2 = 0x3C;
constexpr std::int16_t scan_f3 = 0x3D;

void draw_menu(platform::Machine& m, std::int16_t snow, const MenuAttributes& attributes) {
    display::set_cursor(m, 5, 20);
    display::write_text(m, snow, attributes.title, " MAP COORDINATES CONVERSION ROUTINE ");
    display::set_cursor(m, 10, 22);
    display::write_text(m, snow, attributes.hint, "Press appropriate function key");
    // The cursor is set once for each key; the second write continues where the first one stopped.
    for (const MenuKey& key : menu_keys) {
        display::set_cursor(m, key.row, key_column);
        display::write_text(m, snow, attributes.key_label, key.label);
        display::write_text(m, snow, attributes.description, key.description);
    }
}

}  // namespace

int run_menu_loop(platform::Machine& m) {
    // Declared outside the loop, so the record and any attributes switched to monochrome survive
    // the return to the menu.
    Session s(m);
    s.monochrome_flag = 0;
    const std::int16_t video_mode = display::current_video_mode(m);
    const std::int16_t prg = display::prg_switch(m);
    s.snow_switch = display::sno_switch(m);
    MenuAttributes attributes;

    for (;;) {
        display::clear_screen(m);
        // Mode 3 is 80-column colour text. Any other mode selects monochrome unless the prg switch
        // is non-zero, which keeps colour: mode 7 with prg 0 is monochrome, mode 7 with prg 1
        // stays in colour. Neither value changes in the loop, so each pass decides the same.
        if (video_mode != 3 && prg == 0) {
            attributes = {title.monochrome, hint.monochrome, key_label.monochrome,
                          description.monochrome};
            // Tells the conversion screen and the dialogues to replace their own attributes, which
            // this function does not touch.
            s.monochrome_flag = 1;
        }
        draw_menu(m, s.snow_switch, attributes);
        switch (display::read_scan_code(m)) {
            case scan_f1: s.conversion_mode = 1; break;
            case scan_f2: s.conversion_mode = 2; break;
            case scan_f3: s.conversion_mode = 3; break;
            default: return 0;
        }
        draw_conversion_screen(s);
        // Must precede the dialogues, which hand these constants to every conversion.
        mapconv::geodesy::set_projection_constants(s.constants);
        if (s.conversion_mode == 1) {
            utm_entry_dialogue(s);
        } else {
            // Serves modes 2 and 3 alike; the dialogue reads the mode again to tell decimal
            // degrees from degrees and minutes.
            geographic_entry_dialogue(s);
        }
    }
}

}  // namespace screens
