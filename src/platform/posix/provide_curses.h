// The one place that picks the curses header: the wide-character ncurses, wherever the system
// keeps it. Only the terminal back end includes this.
#pragma once

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif

#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#else
#include <curses.h>
#include <term.h>
#endif

// term.h defines capability names as macros (lines, columns, clear_screen, ...) that would
// clash with ordinary identifiers; the back end reads capabilities through tigetstr instead.
#undef lines
#undef columns
