#include "screens/dialogues.hpp"

#include <string_view>

#include "display/keyboard.hpp"
#include "display/screen.hpp"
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

// The northing of the pole, meridian_arc(90): only northings below it are accepted.
constexpr float pole_northing = 9997887.0f;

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
        if (r.zone < 0 || r.zone > 61) {
            display::beep(s.machine);
            continue;
        }
        ask(s, a, northing_prompt, reply_column);
        s.reader.read_values({textio::Target(r.northing)});
        if (!(r.northing < pole_northing)) {  // back to the zone, not the northing
            display::beep(s.machine);
            continue;
        }
        ask(s, a, easting_prompt, reply_column);
        s.reader.read_values({textio::Target(r.easting)});
        clear_prompt_line(s);
        geodesy::utm_to_geographic(s.constants, r.zone, r.northing, r.easting, r.latitude,
                                   r.longitude);
        geodesy::degrees_to_degrees_minutes(r.latitude, r.latitude_degrees, r.latitude_minutes);
        geodesy::degrees_to_degrees_minutes(r.longitude, r.longitude_degrees, r.longitude_minutes);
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
            if (r.latitude > 90.0f || r.latitude < -90.0f) {
                display::beep(s.machine);
                continue;
            }
            ask(s, a, longitude_prompt, reply_column);
            s.reader.read_values({textio::Target(r.longitude)});
            if (r.longitude > 180.0f) {  // an upper bound only: east longitudes are negative
                display::beep(s.machine);
                continue;
            }
            clear_prompt_line(s);
            geodesy::degrees_to_degrees_minutes(r.latitude, r.latitude_degrees,
                                                r.latitude_minutes);
            geodesy::degrees_to_degrees_minutes(r.longitude, r.longitude_degrees,
                                                r.longitude_minutes);
        } else {
            ask(s, a, latitude_minutes_prompt, minutes_reply_column);
            s.reader.read_values({textio::Target(r.latitude_degrees),
                                  textio::Target(r.latitude_minutes)});
            if (r.latitude_degrees == 999) return;
            if (r.latitude_degrees > 90 || r.latitude_degrees < -90) {
                display::beep(s.machine);
                continue;
            }
            ask(s, a, longitude_minutes_prompt, minutes_reply_column);
            s.reader.read_values({textio::Target(r.longitude_degrees),
                                  textio::Target(r.longitude_minutes)});
            if (r.longitude_degrees == 999) return;
            if (r.longitude_degrees > 180 || r.longitude_degrees < -180) {
                display::beep(s.machine);
                continue;
            }
            clear_prompt_line(s);
            r.latitude = geodesy::degrees_minutes_to_degrees(r.latitude_degrees, r.latitude_minutes);
            r.longitude =
                geodesy::degrees_minutes_to_degrees(r.longitude_degrees, r.longitude_minutes);
        }
        geodesy::geographic_to_utm(s.constants, r.latitude, r.longitude, r.zone, r.northing,
                                   r.easting);
        insert_result_row(s);
    }
}

}  // namespace screens
