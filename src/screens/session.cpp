/*
 * Binds the run's shared state to one machine and starts the screen, row and prompt attributes at
 * their colour values.
 */
#include "screens/session.hpp"

#include "screens/conversion_screen.hpp"
#include "screens/dialogues.hpp"

namespace screens {

Session::Session(platform::Machine& m)
    : machine(m),
      reader(m),
      frame_attributes(colour_frame_attributes()),
      row_attributes(colour_row_attributes()),
      utm_prompt_attribute(colour_prompt_attribute()),
      geographic_prompt_attribute(colour_prompt_attribute()) {}

}  // namespace screens
