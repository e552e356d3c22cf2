/* The one report of an exhausted heap: nothing can be done without memory, so say where it
 * ran out and end the run. */
#include "records/Error.h"

#include <stdio.h>
#include <stdlib.h>

#include "core/common.h"

void malloc_error(const char *where) {
    fputc(7, stderr);
    fprintf(stderr,
            _("Zub: error in '%s', no space left for allocation\nZub: Insufficient memory\n"),
            where ? where : "");
    fflush(stderr);
    exit(1);
}
