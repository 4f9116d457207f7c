// The run loop and the menu: the program's entry point.
#pragma once

#include "platform/machine.hpp"

namespace screens {

// Reads the video mode and the switches once, then cycles menu -> conversion screen ->
// menu until a key other than F1..F3; returns the exit status, 0.
int run_menu_loop(platform::Machine& machine);

}  // namespace screens
