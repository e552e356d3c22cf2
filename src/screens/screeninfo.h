/* What the screen layer tells of the curses library it was built with, for the version
 * report: callers need no curses header. */
#ifndef ZUB_SCREENINFO_H
#define ZUB_SCREENINFO_H

/* The curses version the program was compiled against ("6.4"). */
const char *zub_curses_version(void);

#endif
