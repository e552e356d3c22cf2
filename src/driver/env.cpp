/* The environment and the settings files, read in this one file: a function per variable,
 * each turning the raw value into what its users need. A setting is looked up in the
 * environment first, then in the settings files, the user's over the system's; without
 * either the built-in default holds. */
#include "driver/env.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/showname.h"
#include "core/alloc.h"
#include "data/safefile.h"
#include "records/Text.h"
#include "zub_config.h"

/* A setting's name, and what makes a settings file's value bad: check gives 1 for a good
 * value (NULL: every value is), needs says what a good one is. */
typedef struct SettingRow {
    const char *name;
    int (*check)(const char *value);
    const char *needs;
} SettingRow;

static int checkOrder(const char *value);
static int checkAsk(const char *value);
static int checkThreads(const char *value);
static int checkHome(const char *value);
static int checkPath(const char *value);
static int checkFullPath(const char *value);

/* Every name a settings file may hold. */
static const SettingRow kSettings[] = {
    {"ZUBHOME", checkHome, N_("the absolute path of an existing directory")},
    {"ZUBSTACKFILE", checkFullPath, N_("an absolute path of at most 1023 bytes")},
    {"ZUBUSERSHOME", checkPath, N_("a path of at most 1023 bytes")},
    {"ZUBORDER", checkOrder, N_("frecent or nothing")},
    {"ZUBASK", checkAsk, N_("always or nothing")},
    {"ZUBEXCLUDE", NULL, NULL},
    {"ZUBBAN", NULL, NULL},
    {"ZUBFILTER", NULL, NULL},
    {"ZUBSCANTHREADS", checkThreads, N_("a whole number of at least 1")},
    {"ZUBTHREADS", checkThreads, N_("a whole number of at least 1")},
    {"ZUBSCANPSEUDO", NULL, NULL},
    {"ZUBSCANRECORD", NULL, NULL},
    {"ZUBWATCH", NULL, NULL},
    {"ZUBWATCHINOTIFY", NULL, NULL},
};

static const char *setting(const zub_settings *s, const char *name);
static const SettingRow *settingRow(const char *name);
static void readSettingsFile(zub_settings *s, const char *dir, int quiet);
static void takeLine(zub_settings *s, const char *file, int number, char *line, int quiet);
static char *trimBlanks(char *text);
static int baseDir(char *out, const char *xdgBase, const char *homeBelow);
static int userDir(char *out, const char *xdgBase, const char *homeBelow);
static int systemDir(char *out);
static int exists(const char *path);
static int joinPath(char *out, const char *dir, const char *leaf);

static int checkOrder(const char *value) { return !*value || strcmp(value, "frecent") == 0; }

static int checkAsk(const char *value) { return !*value || strcmp(value, "always") == 0; }

static int checkThreads(const char *value) {
    if (!*value) return 1;
    char *end;
    long n = strtol(value, &end, 10);
    return *end == '\0' && n >= 1;
}

/* As the start-up's own limit for the home: the file names joined to it must fit. A file's
 * value is absolute: the timer, cron and the shell start in different directories. */
static int checkHome(const char *value) {
    struct stat st;
    return value[0] == '/' && strlen(value) <= 1004 && stat(value, &st) == 0 && S_ISDIR(st.st_mode);
}

static int checkPath(const char *value) { return strlen(value) < DD_MAXPATH; }

static int checkFullPath(const char *value) { return value[0] == '/' && checkPath(value); }

/* The environment's value, else the last line of the settings that names it. */
static const char *setting(const zub_settings *s, const char *name) {
    const char *value = getenv(name);
    if (value || !s) return value;
    for (size_t i = s->count; i > 0; i--)
        if (strcmp(s->lines[i - 1].name, name) == 0) return s->lines[i - 1].value;
    return NULL;
}

static const SettingRow *settingRow(const char *name) {
    for (const SettingRow &row : kSettings)
        if (strcmp(row.name, name) == 0) return &row;
    return NULL;
}

static int joinPath(char *out, const char *dir, const char *leaf) {
    int n = snprintf(out, DD_MAXPATH, "%s/%s", dir, leaf);
    if (n < 0 || n >= DD_MAXPATH) {
        out[0] = '\0';
        return -1;
    }
    return 0;
}

static int exists(const char *path) {
    struct stat st;
    return stat(path, &st) == 0;
}

/* $BASE when the variable holds an absolute path, else $HOME/homeBelow: 0, or -1 with
 * out "" when there is no home or the name does not fit. */
static int baseDir(char *out, const char *xdgBase, const char *homeBelow) {
    out[0] = '\0';
    if (xdgBase && xdgBase[0] == '/') {
        if (strlen(xdgBase) >= DD_MAXPATH) return -1;
        textCopy(out, xdgBase, DD_MAXPATH);
        return 0;
    }
    const char *home = env_home();
    if (!home || !*home) return -1;
    return joinPath(out, strcmp(home, "/") == 0 ? "" : home, homeBelow);
}

/* baseDir's /zub. */
static int userDir(char *out, const char *xdgBase, const char *homeBelow) {
    char base[DD_MAXPATH];
    if (baseDir(base, xdgBase, homeBelow) != 0) {
        out[0] = '\0';
        return -1;
    }
    return joinPath(out, base, "zub");
}

/* The installation's configuration directory, found from where the program itself lies
 * (the build puts the way from its program directory there into the configuration), so
 * that a program run where it was built, never installed, has none: that one lies in a
 * directory not named as the installation's program directory, whatever lies near it.
 * 0, or -1 with out "". */
static int systemDir(char *out) {
    out[0] = '\0';
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = '\0';
    char *slash = strrchr(self, '/');
    if (!slash) return -1;
    *slash = '\0';
    const char *dirName = strrchr(self, '/');
    if (strcmp(dirName ? dirName + 1 : self, ZUB_BINDIR_NAME) != 0) return -1;
    char joined[PATH_MAX + 64];
    snprintf(joined, sizeof joined, "%s/%s/zub", self, ZUB_SYSCONFDIR_FROM_BINDIR);
    char real[PATH_MAX];
    if (!realpath(joined, real) || strlen(real) >= DD_MAXPATH) return -1;
    textCopy(out, real, DD_MAXPATH);
    return 0;
}

static char *trimBlanks(char *text) {
    while (*text == ' ' || *text == '\t') text++;
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r')) n--;
    text[n] = '\0';
    return text;
}

/* One line of a settings file, its line break gone: kept, skipped, or reported. */
static void takeLine(zub_settings *s, const char *file, int number, char *line, int quiet) {
    char *text = trimBlanks(line);
    if (!*text || *text == '#') return;
    char *equals = strchr(text, '=');
    if (!equals) {
        if (!quiet)
            fprintf(stderr, _("Zub: warning: %s, line %d: not NAME=value; the line is ignored.\n"),
                    showname(stderr, file), number);
        return;
    }
    *equals = '\0';
    char *name = trimBlanks(text);
    char *value = trimBlanks(equals + 1);
    const SettingRow *row = settingRow(name);
    if (!row) {
        if (!quiet)
            fprintf(stderr,
                    _("Zub: warning: %s, line %d: unknown setting %s; the line is ignored.\n"),
                    showname(stderr, file), number, showname(stderr, name));
        return;
    }
    if (row->check && !row->check(value)) {
        if (quiet) return;
        char shown[DD_MAXPATH];
        textCopy(shown, showname(stderr, file), sizeof shown);
        fprintf(stderr,
                _("Zub: warning: %s, line %d: bad value %s=%s (needs %s); the default "
                  "is used.\n"),
                shown, number, name, showname(stderr, value), _(row->needs));
        return;
    }
    s->lines =
        (zub_setting_line *)xreallocarray(s->lines, s->count + 1, sizeof *s->lines, "takeLine()");
    s->lines[s->count].name = textNew(name);
    s->lines[s->count].value = textNew(value);
    s->count++;
}

/* dir/config, when it exists. */
static void readSettingsFile(zub_settings *s, const char *dir, int quiet) {
    char file[DD_MAXPATH];
    if (!*dir || joinPath(file, dir, "config") != 0 || !exists(file)) return;
    FILE *f = zub_fopen_read(file, quiet);
    if (!f) return;
    textCopy(s->read[s->readCount++], file, DD_MAXPATH);
    char *line = NULL;
    size_t size = 0;
    int number = 0;
    while (getline(&line, &size, f) >= 0) {
        number++;
        size_t n = strlen(line);
        if (n > 0 && line[n - 1] == '\n') line[n - 1] = '\0';
        takeLine(s, file, number, line, quiet);
    }
    free(line);
    fclose(f);
}

void settings_load(zub_settings *s, int quiet) {
    userDir(s->userDir, env_xdg_config_home(), ".config");
    systemDir(s->systemDir);
    readSettingsFile(s, s->systemDir, quiet);
    readSettingsFile(s, s->userDir, quiet);
}

void settings_free(zub_settings *s) {
    for (size_t i = 0; i < s->count; i++) {
        free(s->lines[i].name);
        free(s->lines[i].value);
    }
    free(s->lines);
    s->lines = NULL;
    s->count = 0;
}

const char *settings_exclude_file(const zub_settings *s, char *out) {
    const char *dirs[] = {s->userDir, s->systemDir};
    for (const char *dir : dirs)
        if (*dir && joinPath(out, dir, "exclude") == 0 && exists(out)) return out;
    out[0] = '\0';
    return NULL;
}

int env_data_dir(char *out) { return userDir(out, env_xdg_data_home(), ".local/share"); }

const char *env_home(void) { return getenv("HOME"); }
const char *env_locale_dir(void) { return getenv("ZUBLOCALEDIR"); }
const char *env_visit(void) { return getenv("ZUB_VISIT"); }
const char *env_xdg_config_home(void) { return getenv("XDG_CONFIG_HOME"); }
const char *env_xdg_data_home(void) { return getenv("XDG_DATA_HOME"); }
const char *env_xdg_cache_home(void) { return getenv("XDG_CACHE_HOME"); }

int env_cache_home(char *out) { return baseDir(out, env_xdg_cache_home(), ".cache"); }
const char *env_temp(void) { return getenv("TEMP"); }
const char *env_tmp(void) { return getenv("TMP"); }
const char *env_tmpdir(void) { return getenv("TMPDIR"); }

int env_go_raw(void) {
    const char *value = getenv("ZUB_GO_RAW");
    if (!value) return 0;
    if (strcmp(value, "1") == 0) return 1;
    return strcmp(value, "link") == 0 ? 2 : 0;
}

const char *env_zubhome(const zub_settings *s) { return setting(s, "ZUBHOME"); }
const char *env_stack_file(const zub_settings *s) { return setting(s, "ZUBSTACKFILE"); }
const char *env_users_home(const zub_settings *s) { return setting(s, "ZUBUSERSHOME"); }
const char *env_exclude(const zub_settings *s) { return setting(s, "ZUBEXCLUDE"); }
const char *env_ban(const zub_settings *s) { return setting(s, "ZUBBAN"); }
const char *env_filter(const zub_settings *s) { return setting(s, "ZUBFILTER"); }

int env_rank_by_use(const zub_settings *s) {
    const char *value = setting(s, "ZUBORDER");
    return value && strcmp(value, "frecent") == 0;
}

int env_always_ask(const zub_settings *s) {
    const char *value = setting(s, "ZUBASK");
    return value && strcmp(value, "always") == 0;
}

static int threadCount(const char *value);

int env_scan_threads(const zub_settings *s) { return threadCount(setting(s, "ZUBSCANTHREADS")); }

int env_threads(const zub_settings *s) { return threadCount(setting(s, "ZUBTHREADS")); }

static int threadCount(const char *value) {
    if (!value || !*value) return 0;
    char *end;
    long n = strtol(value, &end, 10);
    if (*end != '\0' || n < 1) return 0;
    return n > 256 ? 256 : (int)n;
}

int env_scan_pseudo(const zub_settings *s) {
    const char *value = setting(s, "ZUBSCANPSEUDO");
    return value && *value && strcmp(value, "0") != 0;
}

int env_scan_record(const zub_settings *s) {
    const char *value = setting(s, "ZUBSCANRECORD");
    return !(value && strcmp(value, "0") == 0);
}

const char *env_watch_roots(const zub_settings *s) { return setting(s, "ZUBWATCH"); }

int env_watch_inotify(const zub_settings *s) {
    const char *value = setting(s, "ZUBWATCHINOTIFY");
    return value && *value && strcmp(value, "0") != 0;
}
