/* The driver: start-up, the change-directory road with its endings, and the exit status. */
#ifndef ZUB_ZUB_H
#define ZUB_ZUB_H

#include "data/visits.h"
#include "driver/runstate.h"
#include "records/nameset.h"

/* One whole run on the command line; the exit status of the program. */
int zub_main(int argc, char **argv);
/* Fills a zeroed run from the environment and the settings files: locale, files, lists,
 * scan settings. -1 when the run goes on, or the ending that ends it (reported). zub-watch
 * starts the same way, so that both read the same settings. */
int zub_start_up(zub_run *r);

/* The 1-based index of the entry after the current directory in the sorted list, else 1.
 * With visits (NULL: none), a current directory outside the list leaves it ranked by them,
 * best first. */
int pickDir(nameset *list, int *homeFromEnv, home_spelling *home, const zub_visits *visits,
            int threads);

#endif
