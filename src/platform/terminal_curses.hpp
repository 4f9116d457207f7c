// The one way into curses and terminfo for the terminal backend's units. Include it after
// every other header: curses defines macros (scroll, lines, columns, bell...) that would
// rewrite the declarations of headers read later.
#pragma once

#include <curses.h>
#include <term.h>
#undef lines
#undef columns
#undef bell
#undef print_screen
