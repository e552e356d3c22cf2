/* The command-line options, processed from left to right before the road. */
#ifndef ZUB_OPTIONS_H
#define ZUB_OPTIONS_H

#include "driver/runstate.h"

/* Carries out the settings and actions of argv[1..argc-1] on the run state. -1 when all
 * arguments are read and the road follows, otherwise the zub_ending an option chose. */
int zub_parse_args(zub_run *run, int argc, char **argv);

/* The usage and the option lines of -h, from the option table. */
void print_options_help(void);

#endif
