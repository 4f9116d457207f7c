/*
 * Runs one form's dialogue from its table of readings, storing each reply in the point before
 * testing it, and reports prompts, rejections and conversions to the view.
 */
#include "points/entry.hpp"

#include <array>

namespace points {

void run_entry(textio::Reader& reader, const mapconv::geodesy::ProjectionConstants& k, Form form,
               Point& p, EntryView& view) {
    const std::span<const Reading> readings = readings_of(form);
    for (;;) {
        bool rejected = false;
        for (const Reading& r : readings) {
            view.ask(r.prompt);
            const auto target = [&p](const Field& f) {
                return f.is_integer() ? textio::Target(p.*f.integer) : textio::Target(p.*f.real);
            };
            // A reading with one field repeats it to fill the array; the span below passes on only
            // field_count targets.
            const std::array<textio::Target, 2> targets{
                target(r.fields[0]), target(r.fields[r.field_count == 2 ? 1 : 0])};
            reader.read_values(std::span<const textio::Target>(targets.data(), r.field_count));
            // Tested before the check, which would reject 999 as a zone above 61.
            if (ends_dialogue(r, p)) return;
            if (!accepted(r, p)) {  // back to the first prompt, not this one
                view.reject(r.prompt);
                rejected = true;
                break;
            }
        }
        // The break left only the loop over readings; this restarts the dialogue without
        // converting.
        if (rejected) continue;
        switch (form) {
            case Form::utm: convert_from_utm(k, p); break;
            case Form::degrees: convert_from_degrees(k, p); break;
            case Form::minutes: convert_from_minutes(k, p); break;
        }
        view.converted(p);
    }
}

}  // namespace points
