/* Aliases: short words recorded for directories in the alias file. */
#ifndef ZUB_ALIAS_H
#define ZUB_ALIAS_H

#include "base/zubdir.h"
#include "records/nameset.h"

/* Appends the directories recorded under fragment (a leading '/' ignored) to perfect, or to
 * wild with wildonly. A missing alias file means no aliases. */
void scanaliasfile(const char *fragment, const char *aliasfile, nameset *perfect, nameset *wild,
                   int wildonly);
/* Appends "word directory" for the current directory; 0 on success, -1 when the alias file
 * cannot be opened (reported). */
int writeAlias(const char *word, const char *aliasfile, int *homeFromEnv, home_spelling *home);

#endif
