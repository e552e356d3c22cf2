/* The line reader of the small data files (the stack file), and the one message for a line
 * too long, which the tree-file and alias readers give too. */
#include "data/textline.h"

#include "core/common.h"

int zub_getline(char *buffer, int size, FILE *file) {
    if (!buffer || size <= 0) return 0;
    int count = 0;
    while (count < size - 1) {
        int c = getc(file);
        if (c == EOF || c == '\n') {
            buffer[count] = '\0';
            return count;
        }
        if (c != '\r') buffer[count++] = (char)c;
    }
    buffer[count] = '\0';
    /* A line that just fills the buffer is whole: the longest path the writer stores must
     * come back without a complaint. */
    int c;
    do c = getc(file);
    while (c == '\r');
    if (c == EOF || c == '\n') return count;
    /* Full before the line ended: what is left stays for the next call. */
    ungetc(c, file);
    report_long_line(size - 1);
    return count;
}

void report_long_line(int limit) {
    fprintf(stderr,
            _("Zub: error: line too long in zub_getline() ( > %d). Fix: increase DD_MAXPATH.\n"),
            limit);
}
