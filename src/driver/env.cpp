/* The environment, read in this one file: a function per variable, each turning the raw
 * value into what its users need. A setting is looked up in the environment first, then
 * in the run's settings. */
#include "driver/env.h"

#include <stdlib.h>
#include <string.h>

static const char *setting(const zub_settings *s, const char *name);

/* The environment's value, else the last line of the settings that names it. */
static const char *setting(const zub_settings *s, const char *name) {
    const char *value = getenv(name);
    if (value || !s) return value;
    for (size_t i = s->count; i > 0; i--)
        if (strcmp(s->lines[i - 1].name, name) == 0) return s->lines[i - 1].value;
    return NULL;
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

const char *env_home(void) { return getenv("HOME"); }
const char *env_locale_dir(void) { return getenv("ZUBLOCALEDIR"); }
const char *env_visit(void) { return getenv("ZUB_VISIT"); }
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

int env_scan_threads(const zub_settings *s) {
    const char *value = setting(s, "ZUBSCANTHREADS");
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
