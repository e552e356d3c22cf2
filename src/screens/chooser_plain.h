/* The plain chooser on standard output, and the entry to both choosers. */
#ifndef ZUB_CHOOSER_PLAIN_H
#define ZUB_CHOOSER_PLAIN_H

#include "records/ZubStack.h"
#include "records/nameset.h"

/* Both choosers show a list in the order given (the driver orders it) and return the chosen
 * position counted from 1, or a value outside 1 .. count for no choice. The full-screen one
 * returns a slot for a stack when list is NULL, -1 for no choice, and -2 (reason already
 * printed) when the terminal cannot be used. */
int display_list_curses(nameset *list, ZubStack *stack, int isPerfect, int useNumbers);
/* The plain chooser on standard output; with a NULL list it shows the stack instead. */
int display_list_stdout(nameset *list, ZubStack *stack, int isPerfect, int stdoutFlags,
                        int threads = 0);
/* The stack shown for a choice, full screen first unless stdoutFlags asks for standard
 * output: the chosen slot (current set to it), or -1. */
int stack_print(ZubStack *stack, int useNumbers, int stdoutFlags);
/* One answer line from standard input, converted as atoi does; 0 at end of input. */
int zub_get_int(void);
int zub_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
