/* One text line at a time from a stream, and the report every line reader gives when a
 * line does not fit its buffer. */
#ifndef ZUB_TEXTLINE_H
#define ZUB_TEXTLINE_H

#include <stdio.h>

/* Reads one line (no '\n', no '\r'); at most size - 1 characters, reporting a longer line
 * and leaving its rest for the next call (a line of exactly size - 1 characters is whole).
 * Returns the number of characters stored. */
int zub_getline(char *buffer, int size, FILE *file);
/* The report of a line longer than limit characters, which every line reader splits or
 * skips. */
void report_long_line(int limit);

#endif
