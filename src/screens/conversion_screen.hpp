// The boxed screen all three conversions run on, and its 17-row results table.
#pragma once

#include "screens/session.hpp"

namespace screens {

FrameAttributes colour_frame_attributes();
RowAttributes colour_row_attributes();

// Clears the screen and draws the box, headings, an empty table and the end hint;
// with the monochrome flag at 1 the frame attributes become the monochrome ones first.
// Leaves the cursor behind the hint, at (24, 52).
void draw_conversion_screen(Session& session);

// Scrolls the table down a row and writes the record as its new first row at (5, 6).
// Leaves the record's degree and minute fields non-negative and the cursor at (23, 1).
void insert_result_row(Session& session);

}  // namespace screens
