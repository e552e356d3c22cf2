/* The command-line options, processed from left to right before the road. */
#ifndef ZUB_OPTIONS_H
#define ZUB_OPTIONS_H

#include "zub.h"

/* What the argument loop decided. */
enum zub_args_result {
    ZUB_ARGS_ROAD,  /* all arguments read: the road follows */
    ZUB_ARGS_ABORT, /* an option ended the run: the abort ending follows */
    ZUB_ARGS_EXIT1  /* a value was too long: the run ends with status 1 */
};

/* Carries out the settings and actions of argv[1..argc-1] on the run state. */
enum zub_args_result zub_parse_args(zub_run *run, int argc, char **argv);

#endif
