/* zub-watch: keeps the user's tree file current while it runs, from the kernel's news
 * about directories made, moved and removed. */
#ifndef ZUB_WATCH_H
#define ZUB_WATCH_H

/* The whole run of zub-watch [ROOT...]: 0 after a clean stop (SIGTERM, SIGINT, SIGHUP),
 * 1 when it could not watch, 2 on bad usage. */
int zubwatch_main(int argc, char **argv);

#endif
