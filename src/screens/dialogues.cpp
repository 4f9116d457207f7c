#include "screens/dialogues.hpp"

#include <string_view>

#include "display/keyboard.hpp"
#include "display/screen.hpp"
#include "points/entry.hpp"
#include "screens/conversion_screen.hpp"

namespace screens {
namespace {

//                                 colour  monochrome
constexpr AttributePair prompt     {0x02,   0x07};  // green / light grey on black

constexpr std::int16_t prompt_row = 23;
constexpr std::int16_t prompt_column = 5;
constexpr std::int16_t reply_column = 35;          // behind the words of a short prompt
constexpr std::int16_t minutes_reply_column = 43;  // behind "(deg, decimal min.)"

void ask(Session& s, Attribute attribute, std::string_view text, std::int16_t reply_at) {
    display::set_cursor(s.machine, prompt_row, prompt_column);
    display::write_text(s.machine, s.snow_switch, attribute, text);
    display::set_cursor(s.machine, prompt_row, reply_at);
}

void clear_prompt_line(Session& s) {
    display::set_cursor(s.machine, prompt_row, prompt_column);
    display::clear_line(s.machine);
}

// The dialogue on the prompt line: each prompt written over the last, the bell for a
// rejected value, and the prompt line cleared before the new row goes into the table.
class ScreenView final : public points::EntryView {
public:
    ScreenView(Session& s, Attribute attribute) : s_(s), attribute_(attribute) {}
    void ask(points::Prompt p) override {
        // The prompt texts are the table's; a reading of two values is asked at the
        // column behind the longer words.
        const points::Reading& r = points::reading_of(p);
        screens::ask(s_, attribute_, r.prompt_text,
                     r.field_count == 2 ? minutes_reply_column : reply_column);
    }
    void reject(points::Prompt) override { display::beep(s_.machine); }
    void converted(points::Point&) override {
        clear_prompt_line(s_);
        insert_result_row(s_);
    }

private:
    Session& s_;
    Attribute attribute_;
};

}  // namespace

Attribute colour_prompt_attribute() { return prompt.colour; }

void utm_entry_dialogue(Session& s) {
    if (s.monochrome_flag == 1) s.utm_prompt_attribute = prompt.monochrome;
    ScreenView view(s, s.utm_prompt_attribute);
    points::run_entry(s.reader, s.constants, points::Form::utm, s.record, view);
}

void geographic_entry_dialogue(Session& s) {
    if (s.monochrome_flag == 1) s.geographic_prompt_attribute = prompt.monochrome;
    ScreenView view(s, s.geographic_prompt_attribute);
    // The mode does not change while the dialogue runs.
    const points::Form form = s.conversion_mode == 2 ? points::Form::degrees : points::Form::minutes;
    points::run_entry(s.reader, s.constants, form, s.record, view);
}

}  // namespace screens
