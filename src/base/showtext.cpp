/* Display width, cuts and the visible form of names for the terminal. Printable ASCII is
 * by far the commonest case, so it is taken a byte at a time without decoding; only other
 * bytes go through mbrtowc() and wcwidth(). */
#include "base/showtext.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

/* One shown unit: a character or an escaped run of bytes. */
typedef struct Unit {
    size_t bytes;
    int columns;
    int escaped; /* shown as \ooo per byte */
} Unit;

enum { ESCAPE_COLUMNS = 4 };

static Unit next_unit(const unsigned char *p, size_t left, int multibyte);
static Unit next_stdio_unit(const unsigned char *p, size_t left, int multibyte);
static size_t escape_units(char *out, size_t room, const char *text, size_t len, int stdio);

static Unit next_unit(const unsigned char *p, size_t left, int multibyte) {
    Unit u = {1, 1, 0};
    if (!multibyte) return u;
    if (*p < 0x80) {
        if (*p < 0x20 || *p == 0x7f) {
            u.columns = ESCAPE_COLUMNS;
            u.escaped = 1;
        }
        return u;
    }
    mbstate_t state;
    memset(&state, 0, sizeof state);
    wchar_t wc;
    size_t max = (size_t)MB_CUR_MAX;
    size_t n = mbrtowc(&wc, (const char *)p, left < max ? left : max, &state);
    if (n == (size_t)-1 || n == (size_t)-2 || n == 0) {
        u.columns = ESCAPE_COLUMNS;
        u.escaped = 1;
        return u;
    }
    int w = wcwidth(wc);
    u.bytes = n;
    if (w < 0) {
        u.columns = ESCAPE_COLUMNS * (int)n;
        u.escaped = 1;
    } else {
        u.columns = w;
    }
    return u;
}

int showtext_columns(const char *text) { return text ? showtext_width(text, strlen(text)) : 0; }

int str_columns(const char *string) { return showtext_columns(string); }

int showtext_width(const char *text, size_t len) {
    if (!text) return 0;
    int multibyte = MB_CUR_MAX > 1;
    if (!multibyte) return (int)len;
    const unsigned char *p = (const unsigned char *)text;
    int columns = 0;
    for (size_t i = 0; i < len;) {
        if (p[i] >= 0x20 && p[i] < 0x7f) {
            columns++;
            i++;
            continue;
        }
        Unit u = next_unit(p + i, len - i, multibyte);
        columns += u.columns;
        i += u.bytes;
    }
    return columns;
}

size_t showtext_cut(const char *text, size_t len, int columns, int *used) {
    size_t i = 0;
    int taken = 0;
    int multibyte = MB_CUR_MAX > 1;
    const unsigned char *p = (const unsigned char *)text;
    while (text && i < len) {
        Unit u = next_unit(p + i, len - i, multibyte);
        if (taken + u.columns > columns) break;
        taken += u.columns;
        i += u.bytes;
    }
    if (used) *used = taken;
    return i;
}

int showtext_stdio_width(const char *text, size_t len) {
    if (!text) return 0;
    int multibyte = MB_CUR_MAX > 1;
    if (multibyte) return showtext_width(text, len);
    const unsigned char *p = (const unsigned char *)text;
    int columns = 0;
    for (size_t i = 0; i < len; i++) columns += next_stdio_unit(p + i, len - i, 0).columns;
    return columns;
}

size_t showtext_last_unit(const char *text, size_t len) {
    size_t last = 0;
    int multibyte = MB_CUR_MAX > 1;
    const unsigned char *p = (const unsigned char *)text;
    for (size_t i = 0; i < len; i += next_unit(p + i, len - i, multibyte).bytes) last = i;
    return last;
}

/* Curses shows a control byte of a single-byte locale in a visible form of its own; a
 * terminal written to by stdio acts on it, and an 8-bit terminal also on the C1 bytes (0x9b
 * is CSI there), so those are escaped too. */
static Unit next_stdio_unit(const unsigned char *p, size_t left, int multibyte) {
    if (multibyte) return next_unit(p, left, multibyte);
    Unit u = {1, 1, 0};
    if (*p < 0x20 || (*p >= 0x7f && *p < 0xa0)) {
        u.columns = ESCAPE_COLUMNS;
        u.escaped = 1;
    }
    return u;
}

size_t showtext_escape(char *out, size_t room, const char *text, size_t len) {
    return escape_units(out, room, text, len, 0);
}

size_t showtext_stdio(char *out, size_t room, const char *text, size_t len) {
    return escape_units(out, room, text, len, 1);
}

static size_t escape_units(char *out, size_t room, const char *text, size_t len, int stdio) {
    static const char digits[] = "01234567";
    size_t total = 0, written = 0;
    int fits = room > 0; /* once one unit did not fit, none after it is written */
    int multibyte = MB_CUR_MAX > 1;
    const unsigned char *p = (const unsigned char *)text;
    for (size_t i = 0; text && i < len;) {
        Unit u = stdio ? next_stdio_unit(p + i, len - i, multibyte)
                       : next_unit(p + i, len - i, multibyte);
        size_t shown = u.escaped ? ESCAPE_COLUMNS * u.bytes : u.bytes;
        if (fits && written + shown < room) {
            char *o = out + written;
            for (size_t k = 0; k < u.bytes; k++) {
                unsigned char c = p[i + k];
                if (!u.escaped) {
                    *o++ = (char)c;
                    continue;
                }
                *o++ = '\\';
                *o++ = digits[c >> 6];
                *o++ = digits[(c >> 3) & 7];
                *o++ = digits[c & 7];
            }
            written += shown;
        } else {
            fits = 0;
        }
        total += shown;
        i += u.bytes;
    }
    if (room > 0) out[written] = '\0';
    return total;
}

size_t showtext_window(const char *text, size_t len, int skip, int columns, size_t *start, int *pad,
                       int *used) {
    size_t i = 0;
    int skipped = 0;
    int multibyte = MB_CUR_MAX > 1;
    const unsigned char *p = (const unsigned char *)text;
    while (text && i < len && skipped < skip) {
        Unit u = next_unit(p + i, len - i, multibyte);
        skipped += u.columns;
        i += u.bytes;
    }
    /* Combining marks of a character scrolled out go with it. */
    while (text && skip > 0 && i < len) {
        Unit u = next_unit(p + i, len - i, multibyte);
        if (u.columns != 0) break;
        i += u.bytes;
    }
    int blanks = skipped > skip ? skipped - skip : 0;
    if (columns < 0) columns = 0;
    if (blanks > columns) blanks = columns;
    int taken = 0;
    size_t n = text ? showtext_cut(text + i, len - i, columns - blanks, &taken) : 0;
    *start = i;
    *pad = blanks;
    *used = blanks + taken;
    return n;
}
