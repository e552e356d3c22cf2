/* Display width of names, kept apart so that the tree layout and the screens agree on it. */
#include "textwidth.h"

#include "showtext.h"

int str_columns(const char *string) { return showtext_columns(string); }
