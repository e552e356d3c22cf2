/* Colour set-up of the browser. On a terminal without colours the pair number means
 * nothing, so only the plain attribute bits are kept and the background stays plain. */
#include "screens/colors.h"

static attr_t attributeOf(chtype value);

void initcolor(void) {
    if (!has_colors()) return;
    start_color();
    init_pair(ZUB_PAIR_TREE, COLOR_WHITE, COLOR_BLUE);
    init_pair(ZUB_PAIR_STATUS, COLOR_WHITE, COLOR_RED);
}

static attr_t attributeOf(chtype value) {
    attr_t bits = (attr_t)(value & ~(chtype)0xFFFF) & ~(attr_t)A_REVERSE;
    if (has_colors()) bits |= COLOR_PAIR((int)(value & 0xFF));
    return bits;
}

void colorbox(WINDOW *win, chtype value, int border) {
    if (!win) return;
    attr_t attr = attributeOf(value);
    wattrset(win, (int)attr);
    if (has_colors()) wbkgd(win, attr | ' ');
    werase(win);
    int rows = getmaxy(win);
    if (border && rows > 2) wborder(win, 0, 0, 0, 0, 0, 0, 0, 0);
    wtouchln(win, 0, rows, 1);
    wrefresh(win);
}
