/* Ordering a candidate list for the choosers. The screens only present the order given
 * here: sorted once, then ranked the way the chooser on screen numbers its entries. */
#include "driver/choose.h"

#include <algorithm>
#include <vector>

#include "screens/chooser_plain.h"

int display_list(nameset *list, int isPerfect, int useNumbers, int stdoutFlags,
                 const list_ranking *ranking, int threads) {
    if (!list) return -1;
    sort_list_within(list, threads);
    if (stdoutFlags == 0) {
        /* The full screen ranks the best entries last; should it fail, the plain list ranks
         * the sorted order itself, so the sorted order is kept aside. */
        std::vector<char *> sorted;
        int ranked = ranking && ranking->rank;
        if (ranked) sorted.assign(list->array, list->array + getSizeOfNamesetArray(list));
        rank_for_choosing(list, 1, ranking);
        int result = display_list_curses(list, NULL, isPerfect, useNumbers);
        if (result != -2) return result;
        if (ranked) std::copy(sorted.begin(), sorted.end(), list->array);
    }
    rank_for_choosing(list, 0, ranking);
    return display_list_stdout(list, NULL, isPerfect, stdoutFlags, threads);
}
