/* The code-set name of the current locale, read from the LC_CTYPE locale name, for the
 * version report. */
#include "base/langinfo.h"

#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include "core/alloc.h"

/* The last locale name seen; the returned text points into it. */
static char *localeCopy = nullptr;

const char *zub::nl_langinfo(nl_item item) {
    if (item != CODESET) return "US-ASCII";
    const char *name = setlocale(LC_CTYPE, nullptr);
    if (name) {
        free(localeCopy);
        localeCopy = xstrdup(name, "nl_langinfo()");
    }
    if (!localeCopy) return "US-ASCII";
    const char *dot = strrchr(localeCopy, '.');
    return dot ? dot + 1 : "US-ASCII";
}
