/* The current-drive layer on a system without drive letters: one fixed drive, c, is
 * always current and cannot be changed. */
#include "base/direnum.h"

/* Drive numbers count from 0 for a. */
static const int kOnlyDrive = 2;

int getdisk(void) { return kOnlyDrive; }

int setdisk(int drive) { return drive == kOnlyDrive ? kOnlyDrive : -1; }
