/* How many screen columns a text takes. */
#ifndef ZUB_TEXTWIDTH_H
#define ZUB_TEXTWIDTH_H

/* Screen columns of a string as the terminal shows it (showtext.h): the display width in a
 * multibyte locale, with escapes for control and invalid bytes; one per byte in the C
 * locale. 0 for NULL. */
int str_columns(const char *string);

#endif
