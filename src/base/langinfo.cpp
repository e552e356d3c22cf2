/* The code-set name of the current locale, read from the LC_CTYPE locale name, for the
 * version report. */
#include "base/langinfo.h"

#include <locale.h>
#include <string.h>

const char *zub::nl_langinfo(nl_item item) {
    if (item != CODESET) return "US-ASCII";
    /* Points into the locale's own name, which stays valid until the locale changes. */
    const char *name = setlocale(LC_CTYPE, nullptr);
    const char *dot = name ? strrchr(name, '.') : nullptr;
    return dot ? dot + 1 : "US-ASCII";
}
