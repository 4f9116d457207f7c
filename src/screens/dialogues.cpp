#include "screens/dialogues.hpp"

#include <string_view>

#include "display/keyboard.hpp"
#include "display/screen.hpp"
#include "points/checks.hpp"
#include "screens/conversion_screen.hpp"

namespace screens {
namespace {

//                                 colour  monochrome
constexpr AttributePair prompt     {0x02,   0x07};  // green / light grey on black

constexpr std::int16_t prompt_row = 23;
constexpr std::int16_t prompt_column = 5;
constexpr std::int16_t reply_column = 35;          // behind the words of a short prompt
constexpr std::int16_t minutes_reply_column = 43;  // behind "(deg, decimal min.)"

// The trailing blanks belong to the prompts: writing one blanks the previous reply.
constexpr std::string_view zone_prompt     = "Enter U.T.M. zone number                   ";
constexpr std::string_view northing_prompt = "Enter northing                             ";
constexpr std::string_view easting_prompt  = "Enter easting                              ";
constexpr std::string_view latitude_prompt  = "Enter latitude N (deg)                   ";
constexpr std::string_view longitude_prompt = "Enter longitude W (deg)                  ";
constexpr std::string_view latitude_minutes_prompt =
    "Enter latitude N (deg, decimal min.)                     ";
constexpr std::string_view longitude_minutes_prompt =
    "Enter longitude W (deg, decimal min.)                    ";

void ask(Session& s, Attribute attribute, std::string_view text, std::int16_t reply_at) {
    display::set_cursor(s.machine, prompt_row, prompt_column);
    display::write_text(s.machine, s.snow_switch, attribute, text);
    display::set_cursor(s.machine, prompt_row, reply_at);
}

void clear_prompt_line(Session& s) {
    display::set_cursor(s.machine, prompt_row, prompt_column);
    display::clear_line(s.machine);
}

}  // namespace

Attribute colour_prompt_attribute() { return prompt.colour; }

void utm_entry_dialogue(Session& s) {
    ConversionRecord& r = s.record;
    if (s.monochrome_flag == 1) s.utm_prompt_attribute = prompt.monochrome;
    const Attribute a = s.utm_prompt_attribute;
    for (;;) {
        ask(s, a, zone_prompt, reply_column);
        s.reader.read_values({textio::Target(r.zone)});
        if (r.zone == 999) return;
        if (!points::zone_accepted(r.zone)) {
            display::beep(s.machine);
            continue;
        }
        ask(s, a, northing_prompt, reply_column);
        s.reader.read_values({textio::Target(r.northing)});
        if (!points::northing_accepted(r.northing)) {  // back to the zone, not the northing
            display::beep(s.machine);
            continue;
        }
        ask(s, a, easting_prompt, reply_column);
        s.reader.read_values({textio::Target(r.easting)});
        clear_prompt_line(s);
        points::convert_from_utm(s.constants, r);
        insert_result_row(s);
    }
}

void geographic_entry_dialogue(Session& s) {
    ConversionRecord& r = s.record;
    if (s.monochrome_flag == 1) s.geographic_prompt_attribute = prompt.monochrome;
    const Attribute a = s.geographic_prompt_attribute;
    for (;;) {
        if (s.conversion_mode == 2) {
            ask(s, a, latitude_prompt, reply_column);
            s.reader.read_values({textio::Target(r.latitude)});
            if (r.latitude == 999.0f) return;
            if (!points::latitude_accepted(r.latitude)) {
                display::beep(s.machine);
                continue;
            }
            ask(s, a, longitude_prompt, reply_column);
            s.reader.read_values({textio::Target(r.longitude)});
            if (!points::longitude_accepted(r.longitude)) {
                display::beep(s.machine);
                continue;
            }
            clear_prompt_line(s);
            points::convert_from_degrees(s.constants, r);
        } else {
            ask(s, a, latitude_minutes_prompt, minutes_reply_column);
            s.reader.read_values({textio::Target(r.latitude_degrees),
                                  textio::Target(r.latitude_minutes)});
            if (r.latitude_degrees == 999) return;
            if (!points::whole_latitude_accepted(r.latitude_degrees)) {
                display::beep(s.machine);
                continue;
            }
            ask(s, a, longitude_minutes_prompt, minutes_reply_column);
            s.reader.read_values({textio::Target(r.longitude_degrees),
                                  textio::Target(r.longitude_minutes)});
            if (r.longitude_degrees == 999) return;
            if (!points::whole_longitude_accepted(r.longitude_degrees)) {
                display::beep(s.machine);
                continue;
            }
            clear_prompt_line(s);
            points::convert_from_minutes(s.constants, r);
        }
        insert_result_row(s);
    }
}

}  // namespace screens
