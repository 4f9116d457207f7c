// The entry dialogues on the prompt line, row 23. Each runs until 999 is typed where it
// ends the dialogue; an unreadable reply ends the whole run from inside the reader.
#pragma once

#include "screens/session.hpp"

namespace screens {

Attribute colour_prompt_attribute();

// F1: zone, northing, easting to latitude and longitude.
void utm_entry_dialogue(Session& session);

// F2 (conversion mode 2, decimal degrees) and F3 (any other mode: whole degrees and
// decimal minutes): latitude and longitude to zone, northing and easting.
void geographic_entry_dialogue(Session& session);

}  // namespace screens
