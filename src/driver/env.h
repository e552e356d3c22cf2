/* Every environment variable the program reads, one function each: the only place that
 * asks the environment. A function's comment says what an unset, an empty and a bad value
 * mean. The settings (those a user may also keep in a file) take the run's zub_settings,
 * the values of the process alone take nothing. The layers below get the values as
 * parameters from the driver. */
#ifndef ZUB_ENV_H
#define ZUB_ENV_H

#include <stddef.h>

/* One NAME=value line of the settings file. */
typedef struct zub_setting_line {
    char *name;
    char *value;
    int line;
} zub_setting_line;

/* The settings of one run besides the environment; all zero without any. */
typedef struct zub_settings {
    zub_setting_line *lines;
    size_t count;
} zub_settings;

/* Frees what the settings hold and leaves them empty. */
void settings_free(zub_settings *s);

/* ---- The values of the process ---- */

/* HOME: the user's home directory; NULL when unset. Empty or bad values are the caller's. */
const char *env_home(void);
/* ZUBLOCALEDIR: the message catalogues' directory; NULL when unset (the built-in one).
 * A value too long for a path is the caller's to report. */
const char *env_locale_dir(void);
/* ZUB_VISIT: the directory the shell integration's hook says the shell entered; NULL when
 * unset (an ordinary run). Empty is a directory name like any other. */
const char *env_visit(void);
/* ZUB_GO_RAW: what the shell integration asks for besides the go script: 1 ("1") the raw
 * path, 2 ("link") a symbolic link; 0 when unset, empty or anything else. */
int env_go_raw(void);
/* TEMP, TMP and TMPDIR: where a tree file goes that cannot be written in its place, tried
 * in that order; NULL when unset. An unusable value is skipped where it is used. */
const char *env_temp(void);
const char *env_tmp(void);
const char *env_tmpdir(void);

/* ---- The settings ---- */

/* ZUBHOME: the directory of the data files in place of HOME; NULL when unset. Empty or not
 * a directory is the caller's to refuse. */
const char *env_zubhome(const zub_settings *s);
/* ZUBSTACKFILE: the stack file in place of the data directory's stack.zub; NULL when
 * unset. */
const char *env_stack_file(const zub_settings *s);
/* ZUBUSERSHOME: where the users' homes lie; NULL when unset ("//users"). A value too long
 * for a path is the caller's to report. */
const char *env_users_home(const zub_settings *s);
/* ZUBORDER: 1 for "frecent" (rank by visits); 0 when unset, empty or anything else. */
int env_rank_by_use(const zub_settings *s);
/* ZUBASK: 1 for "always" (with ranking, the chooser opens even for a clear leader); 0
 * when unset, empty or anything else. */
int env_always_ask(const zub_settings *s);
/* ZUBEXCLUDE, ZUBBAN, ZUBFILTER: ';'-separated patterns; NULL when unset, and an empty
 * value or empty pieces add none. */
const char *env_exclude(const zub_settings *s);
const char *env_ban(const zub_settings *s);
const char *env_filter(const zub_settings *s);
/* ZUBSCANTHREADS: the scan's thread count, at most 256; 0 (one per processor the process
 * may use) when unset, empty, or not a whole number of at least 1. */
int env_scan_threads(const zub_settings *s);
/* ZUBSCANPSEUDO: 1 when the scan enters pseudo file systems too, for any value but empty
 * and "0"; 0 when unset, empty or "0". */
int env_scan_pseudo(const zub_settings *s);

#endif
