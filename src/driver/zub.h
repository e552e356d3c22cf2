/* The driver: start-up, the change-directory road with its endings, and the exit status. */
#ifndef ZUB_ZUB_H
#define ZUB_ZUB_H

#include "records/nameset.h"

/* One whole run on the command line; the exit status of the program. */
int zub_main(int argc, char **argv);

/* The 1-based index of the entry after the current directory in the sorted list, else 1.
 * With ranked, a current directory outside the list leaves it in the ranked order (the
 * ranking set by set_list_ranker), best first. */
int pickDir(nameset *list, int *homeFromEnv, int ranked);

#endif
