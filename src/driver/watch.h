/* zub-watch: keeps the user's tree file current while it runs, from the kernel's news
 * about directories made, moved and removed. */
#ifndef ZUB_WATCH_H
#define ZUB_WATCH_H

/* The whole run of zub-watch [ROOT...]: 0 after a clean stop (SIGTERM, SIGINT, SIGHUP),
 * 1 when it could not watch, 2 on bad usage. */
int zubwatch_main(int argc, char **argv);

/* For zub -V: whether a watcher runs for this user (its status lies below cache, the
 * user's cache directory) and when the tree file last changed; nothing when no watcher
 * ever ran. */
void print_watch_status(const char *cache, const char *treefile);

#endif
