/* The help, version and licence texts. */
#ifndef ZUB_TEXTS_H
#define ZUB_TEXTS_H

/* The head of -h: the version line and the usage; the options follow it. */
void print_usage(void);
/* The files a run uses besides its data files, for the version report; NULL or none for
 * those it does not use. */
typedef struct version_files {
    const char *settings[2];
    int settingsCount;
    const char *exclude;
    const char *dataDir; /* only when the data files are not in the home */
} version_files;

/* files NULL: none. */
void print_version(const char *localeDir, const version_files *files = nullptr);
void print_license(void);

#endif
