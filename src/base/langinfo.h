/* Name of the current locale's character encoding. */
#ifndef ZUB_LANGINFO_H
#define ZUB_LANGINFO_H

#include <langinfo.h>

namespace zub {
/* For CODESET: the text after the last '.' of the LC_CTYPE locale name ("UTF-8" for
 * en_US.UTF-8); "US-ASCII" when there is none and for every other item. Valid until the locale is
 * changed. */
const char *nl_langinfo(nl_item item);
}  // namespace zub

#endif
