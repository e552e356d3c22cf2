/* How many screen columns a text takes. */
#ifndef ZUB_TEXTWIDTH_H
#define ZUB_TEXTWIDTH_H

/* Screen columns of a string: one per byte; 0 for NULL. */
int str_columns(const char *string);

#endif
