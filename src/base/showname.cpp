/* Printing names on a stream: escaped on a terminal, untouched elsewhere. The visible form
 * goes through a growing buffer, so a long line is written with one call, not per byte. */
#include "base/showname.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "base/showtext.h"
#include "core/alloc.h"

typedef struct Shown {
    char *text;
    size_t room;
    int owned; /* text was allocated here */
} Shown;

static const char *visible(Shown *buf, const char *text, size_t len, size_t *shownLen);

/* The visible form of the len bytes at text in buf, grown as needed; *shownLen gets its
 * length. */
static const char *visible(Shown *buf, const char *text, size_t len, size_t *shownLen) {
    size_t need = showtext_stdio(buf->text, buf->room, text, len);
    if (need >= buf->room) {
        if (buf->owned) free(buf->text);
        buf->room = need + 1;
        buf->text = (char *)xmalloc(buf->room, "showname");
        buf->owned = 1;
        showtext_stdio(buf->text, buf->room, text, len);
    }
    *shownLen = need;
    return buf->text;
}

/* errno is kept: callers print a name between a failed call and their test of its errno. */
int showname_terminal(FILE *f) {
    int saved = errno;
    int terminal = f && isatty(fileno(f));
    errno = saved;
    return terminal;
}

const char *showname(FILE *f, const char *name) {
    static Shown bufs[2];
    static int next;
    if (!name) return "";
    if (!showname_terminal(f)) return name;
    Shown *buf = &bufs[next];
    next = !next;
    size_t len;
    int saved = errno;
    const char *shown = visible(buf, name, strlen(name), &len);
    errno = saved;
    return shown;
}

void showname_line(FILE *f, const char *text, size_t len, int terminal) {
    /* A line's visible form nearly always fits here; a longer one gets a buffer of its own. */
    char room[4096];
    Shown buf = {room, sizeof room, 0};
    if (terminal) text = visible(&buf, text, len, &len);
    fwrite(text, 1, len, f);
    putc('\n', f);
    if (buf.owned) free(buf.text);
}
