/* The driver's side of choosing among candidates: the list ordered once, then shown. */
#ifndef ZUB_CHOOSE_H
#define ZUB_CHOOSE_H

#include "data/listorder.h"
#include "records/nameset.h"

/* Sorts list in place, ranks it for the chooser that shows it (by ranking, when it has a
 * rank) and lets the user choose: full screen first when stdoutFlags is 0, the plain list
 * when standard output was asked for or the terminal cannot be used. The chosen position
 * counted from 1 in the list, which is left in the order that was shown; anything outside
 * 1 .. count means no choice. */
int display_list(nameset *list, int isPerfect, int useNumbers, int stdoutFlags,
                 const list_ranking *ranking = NULL, int threads = 0);

#endif
