// The entry dialogues without a screen: the order of readings, the 999 that ends them,
// the checks with their return to the first prompt, and the conversion. The screens
// drive it with prompts, bells and table rows; a front end beyond them with rows of text.
#pragma once

#include "geodesy/geodesy.hpp"
#include "points/fields.hpp"
#include "points/point.hpp"
#include "textio/reader.hpp"

namespace points {

// What a dialogue asks of whoever shows it.
class EntryView {
public:
    virtual void ask(Prompt prompt) = 0;  // before the reading of the prompt
    // The value just read for the prompt failed its check; the dialogue starts again.
    virtual void reject(Prompt prompt) = 0;
    // All values accepted and both forms computed; the point is the conversion record.
    virtual void converted(Point& point) = 0;

protected:
    ~EntryView() = default;
};

// The dialogue of a form, by the readings of its table: each reading asked and read,
// 999 where it ends the dialogue, the check with its return to the first prompt, then
// the conversion, until 999 is read. Replies are stored before they are checked, so a
// rejected value stays in the point.
void run_entry(textio::Reader& reader, const mapconv::geodesy::ProjectionConstants& k, Form form,
               Point& point, EntryView& view);

}  // namespace points
