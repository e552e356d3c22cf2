/* The plain chooser on standard output, and the entry to both choosers. */
#ifndef ZUB_CHOOSER_PLAIN_H
#define ZUB_CHOOSER_PLAIN_H

#include "records/ZubStack.h"
#include "records/nameset.h"

/* The chosen position counted from 1 in the list, which the chooser leaves in the order it
 * showed (order_for_choosing); anything outside 1 .. count means no choice. stdoutFlags 0 tries the
 * full screen first and falls back to the plain list. */
int display_list(nameset *list, int isPerfect, int useNumbers, int stdoutFlags);
/* The plain chooser on standard output; with a NULL list it shows the stack instead. */
int display_list_stdout(nameset *list, ZubStack *stack, int isPerfect, int stdoutFlags);
/* The stack shown for a choice, full screen first as display_list does: the chosen slot
 * (current set to it), or -1. */
int stack_print(ZubStack *stack, int useNumbers, int stdoutFlags);
/* One answer line from standard input, converted as atoi does; 0 at end of input. */
int zub_get_int(void);
int zub_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
