/* The driver (being written). */
#include "zub.h"

int zub_main(int, char **) { return 0; }
