/* Display width of names, kept apart so that the tree layout and the screens agree on it. */
#include "textwidth.h"

#include <string.h>

int str_columns(const char *string) { return string ? (int)strlen(string) : 0; }
