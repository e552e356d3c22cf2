/* How a name is shown on a terminal: its display width, its cut to a width and its
 * visible form. Base layer: no curses, only the C library's locale functions.
 *
 * In a multibyte locale (UTF-8) a name is read as characters of the locale's encoding:
 *   - a printable character is shown as itself and takes wcwidth() columns (2 for wide
 *     characters, 0 for combining marks);
 *   - a control character (C0, DEL, C1, and any other character wcwidth() calls
 *     unprintable) and every byte that does not begin a valid character are shown as a
 *     backslash and three octal digits per byte, as in C strings: ESC as \033, the stray
 *     byte 0x80 as \200, U+0085 as \302\205. Each such byte takes four columns. A
 *     backslash in the name itself is shown as it is.
 * In a single-byte locale (C, POSIX) every byte takes one column and is shown unchanged,
 * so layout there stays byte for byte; curses shows control bytes in a form of its own.
 * Output through stdio has no such guard: showtext_stdio escapes them there.
 *
 * The name's bytes are never changed: the visible form is for the screen only. */
#ifndef ZUB_SHOWTEXT_H
#define ZUB_SHOWTEXT_H

#include <stddef.h>

/* Columns of the visible form of a NUL-terminated name; 0 for NULL. */
int showtext_columns(const char *text);
/* The same under the name the tree layout and the choosers use: the tree lines and the
 * screens must agree on it. */
int str_columns(const char *string);
/* The same for the len bytes at text (NUL bytes among them count as control bytes). */
int showtext_width(const char *text, size_t len);
/* Bytes of the longest start of the len bytes at text whose visible form fits in columns
 * columns. Never splits a character or an escape; zero-width characters after the last
 * one that fits are kept with it. *used (when not NULL) gets the columns of that start. */
size_t showtext_cut(const char *text, size_t len, int columns, int *used);
/* Writes the visible form of the len bytes at text into out, NUL-terminated, as many whole
 * characters and escapes as fit in room bytes. Returns the length of the whole visible
 * form, so a result of room or more means it was cut short. */
size_t showtext_escape(char *out, size_t room, const char *text, size_t len);
/* The same visible form for a terminal written to without curses: in a single-byte locale
 * the control bytes (C0, DEL and C1, 0x80 to 0x9f) are escaped there as well, the other
 * bytes are shown unchanged; in a multibyte locale it is showtext_escape. */
size_t showtext_stdio(char *out, size_t room, const char *text, size_t len);
/* Where the last shown unit of the len bytes at text begins: the last character, or the
 * last byte when that is no whole character, so that an edited field loses what one key
 * gave it. 0 for an empty text. */
size_t showtext_last_unit(const char *text, size_t len);
/* Columns of showtext_stdio's form of the len bytes at text: showtext_width in a multibyte
 * locale; in a single-byte one four for each control byte it escapes, one for the others. */
int showtext_stdio_width(const char *text, size_t len);
/* What a view scrolled sideways by skip columns shows of the visible form of the len bytes
 * at text in columns columns: the returned count of bytes from *start, after *pad blanks.
 * A character or escape cut by the left edge is left out and its columns inside the view
 * become the blanks, so that what follows keeps its column; one cut by the right edge is
 * left out. *used gets the columns taken, blanks included. */
size_t showtext_window(const char *text, size_t len, int skip, int columns, size_t *start, int *pad,
                       int *used);

#endif
