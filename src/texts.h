/* The help, version and licence texts. */
#ifndef ZUB_TEXTS_H
#define ZUB_TEXTS_H

void print_help(void);
void print_version(const char *localeDir);
void print_license(void);

#endif
