/* Names printed for the user on a stream: on a terminal in their visible form
 * (showtext_stdio), so that a control byte in a directory name cannot retitle or clear the
 * terminal; to a pipe or a file byte for byte, so that scripts get the real path. Base
 * layer. */
#ifndef ZUB_SHOWNAME_H
#define ZUB_SHOWNAME_H

#include <stddef.h>
#include <stdio.h>

/* Whether f is a terminal. Asked of the system on every call: a caller that writes many
 * lines asks once. */
int showname_terminal(FILE *f);
/* What to print on f for name: name itself unless f is a terminal, else its visible form
 * in a module buffer that stays valid for one more call (two names fit in one message);
 * copy it to keep it. NULL gives "". */
const char *showname(FILE *f, const char *name);
/* Writes the len bytes at text and a line break to f in one go, in their visible form when
 * terminal (from showname_terminal) is set. */
void showname_line(FILE *f, const char *text, size_t len, int terminal);

#endif
