/* The help, version and licence texts. */
#ifndef ZUB_TEXTS_H
#define ZUB_TEXTS_H

/* The head of -h: the version line and the usage; the options follow it. */
void print_usage(void);
void print_version(const char *localeDir);
void print_license(void);

#endif
