/* The directory stack: a ring of recently visited directories kept in the stack file. */
#ifndef ZUB_STACK_H
#define ZUB_STACK_H

#include "records/ZubStack.h"

int stack_add(ZubStack *stack, const char *path);
/* Step back (push) or forward (pop) n slots; the path there, owned by the stack, or NULL. */
char *stack_push(ZubStack *stack, int n);
char *stack_pop(ZubStack *stack, int n);
int stack_read(ZubStack *stack, const char *filename);
/* Replaces the stack file under its lock. When another run rewrote it since this run read
 * it, the path added here (or the step to another slot) is made again on that version, so
 * that nothing the other run stored is lost. 0, or -1 when nothing was written (reported;
 * a path with a line break or too long to be read back is refused). */
int stack_write(ZubStack *stack, const char *filename);

#endif
