/*
 * Answers questions about the forms by walking their tables of readings.
 */
#include "points/fields.hpp"

namespace points {

// Counts fields, not prompts: the minutes form has two readings of two fields, giving 4.
std::size_t value_count(Form form) {
    std::size_t count = 0;
    for (const Reading& r : readings_of(form)) count += r.field_count;
    return count;
}

const Reading& reading_of(Prompt prompt) {
    for (const Form form : {Form::utm, Form::degrees, Form::minutes}) {
        for (const Reading& r : readings_of(form)) {
            if (r.prompt == prompt) return r;
        }
    }
    return table::utm_readings[0];  // every prompt is in the table
}

}  // namespace points
