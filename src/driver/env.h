/* Every environment variable the program reads, one function each: the only place that
 * asks the environment. A function's comment says what an unset, an empty and a bad value
 * mean. The settings (those a user may also keep in a file) take the run's zub_settings,
 * the values of the process alone take nothing. The layers below get the values as
 * parameters from the driver. */
#ifndef ZUB_ENV_H
#define ZUB_ENV_H

#include <stddef.h>

#include "core/common.h"

/* One NAME=value line of a settings file whose name is a setting and whose value is good. */
typedef struct zub_setting_line {
    char *name;
    char *value;
} zub_setting_line;

/* The settings of one run besides the environment, from the settings files: the system's
 * (below the installation's configuration directory), then the user's, a later line of a
 * name winning over an earlier one. All zero before settings_load. */
typedef struct zub_settings {
    zub_setting_line *lines;
    size_t count;
    /* The user's settings directory ($XDG_CONFIG_HOME/zub or ~/.config/zub), and the
     * system's below the installation's configuration directory; "" when there is none
     * (no home; a program run from where it was built, not installed). */
    char userDir[DD_MAXPATH];
    char systemDir[DD_MAXPATH];
    /* The settings files that were read, in order, for the version report. */
    char read[2][DD_MAXPATH];
    int readCount;
} zub_settings;

/* Finds the settings directories and reads the settings files there ("config"), each
 * when it exists. NAME=value lines; blank lines and lines that begin with '#' are skipped,
 * and blanks around the name and the value are ignored. A line of an unknown name, a line
 * without '=' and a bad value are reported on stderr with the file and the line number
 * (nothing is said when quiet) and skipped: the run goes on with what it would have without
 * that line. */
void settings_load(zub_settings *s, int quiet);
/* Frees what the settings hold and leaves them empty. */
void settings_free(zub_settings *s);
/* The exclude file every scan uses when the run names no excludes of its own: the user's
 * ("exclude" in userDir) when it exists, else the system's; NULL when neither exists. The
 * name is written into out (DD_MAXPATH bytes). */
const char *settings_exclude_file(const zub_settings *s, char *out);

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
/* XDG_CONFIG_HOME and XDG_DATA_HOME: the bases of the user's settings and data
 * directories; NULL when unset. An empty or relative value is the caller's to ignore
 * (then ~/.config and ~/.local/share). */
const char *env_xdg_config_home(void);
const char *env_xdg_data_home(void);
/* XDG_CACHE_HOME: the base of the user's cache directory; NULL when unset. An empty or
 * relative value is ignored by env_cache_home. */
const char *env_xdg_cache_home(void);
/* The user's cache directory, $XDG_CACHE_HOME when it is an absolute path, else ~/.cache,
 * written into out (DD_MAXPATH bytes) whether it exists or not: 0, or -1 with out "" when
 * there is no home or the name does not fit. */
int env_cache_home(char *out);
/* The user's data directory, $XDG_DATA_HOME/zub or ~/.local/share/zub, written into out
 * (DD_MAXPATH bytes) whether it exists or not: 0, or -1 with out "" when there is no home
 * or the name does not fit. */
int env_data_dir(char *out);
/* TEMP, TMP and TMPDIR: where a tree file goes that cannot be written in its place, tried
 * in that order; NULL when unset. An unusable value is skipped where it is used. */
const char *env_temp(void);
const char *env_tmp(void);
const char *env_tmpdir(void);

/* ---- The settings ----
 * Each is read from the environment first, then from the settings files. A new one is a
 * function here and a row in env.cpp's table of names, whose check says which values of
 * a settings file are bad. */

/* ZUBHOME: the directory of the data files in place of HOME; NULL when unset. Empty or not
 * a directory is the caller's to refuse (a settings file's must be the absolute path of a
 * directory). */
const char *env_zubhome(const zub_settings *s);
/* ZUBSTACKFILE: the stack file in place of the data directory's stack.zub; NULL when
 * unset. A value too long for a path or not absolute is bad in a settings file. */
const char *env_stack_file(const zub_settings *s);
/* ZUBUSERSHOME: where the users' homes lie; NULL when unset ("//users"). A value too long
 * for a path is the caller's to report (bad in a settings file). */
const char *env_users_home(const zub_settings *s);
/* ZUBORDER: 1 for "frecent" (rank by visits); 0 when unset, empty or anything else (a
 * settings file's must be "frecent" or empty). */
int env_rank_by_use(const zub_settings *s);
/* ZUBASK: 1 for "always" (with ranking, the chooser opens even for a clear leader); 0
 * when unset, empty or anything else (a settings file's must be "always" or empty). */
int env_always_ask(const zub_settings *s);
/* ZUBEXCLUDE, ZUBBAN, ZUBFILTER: ';'-separated patterns; NULL when unset, and an empty
 * value or empty pieces add none. */
const char *env_exclude(const zub_settings *s);
const char *env_ban(const zub_settings *s);
const char *env_filter(const zub_settings *s);
/* ZUBSCANTHREADS: the scan's thread count, at most 256; 0 (one per processor the process
 * may use) when unset, empty, or not a whole number of at least 1 (bad in a settings
 * file). */
int env_scan_threads(const zub_settings *s);
/* ZUBTHREADS: the most threads a search, sort or list dump uses, and the scan unless
 * ZUBSCANTHREADS sets its count; at most 256; 0 (the processors the process may use) when
 * unset, empty, or not a whole number of at least 1 (bad in a settings file). */
int env_threads(const zub_settings *s);
/* ZUBSCANPSEUDO: 1 when the scan enters pseudo file systems too, for any value but empty
 * and "0"; 0 when unset, empty or "0". */
int env_scan_pseudo(const zub_settings *s);
/* ZUBSCANRECORD: 0 for "0" (every scan reads every directory and keeps no record of what
 * it found); 1 when unset, empty or anything else. */
int env_scan_record(const zub_settings *s);
/* ZUBWATCH: the directories zub-watch watches when its command line names none,
 * separated by ':'; NULL when unset, and an empty value or empty pieces name none (then
 * the home). */
const char *env_watch_roots(const zub_settings *s);
/* ZUBWATCHINOTIFY: 1 when zub-watch uses per-directory watches even where it may mark
 * whole file systems, for any value but empty and "0"; 0 when unset, empty or "0". */
int env_watch_inotify(const zub_settings *s);

#endif
