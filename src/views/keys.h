/* Key codes as the views' key tables name them: characters are their own codes, the keys
 * below are the codes the terminal layer reports for them (terminal.cpp checks that they
 * agree), so that the views know keys without knowing the screen library. */
#ifndef ZUB_KEYS_H
#define ZUB_KEYS_H

#define ZUB_KEY_DOWN 0402
#define ZUB_KEY_UP 0403
#define ZUB_KEY_LEFT 0404
#define ZUB_KEY_RIGHT 0405
#define ZUB_KEY_HOME 0406
#define ZUB_KEY_BACKSPACE 0407
#define ZUB_KEY_F1 0411
#define ZUB_KEY_DC 0512
#define ZUB_KEY_NPAGE 0522
#define ZUB_KEY_PPAGE 0523
#define ZUB_KEY_ENTER 0527
#define ZUB_KEY_A1 0534
#define ZUB_KEY_A3 0535
#define ZUB_KEY_C1 0537
#define ZUB_KEY_C3 0540
#define ZUB_KEY_END 0550

/* Control characters the tables bind. */
#define ZUB_CTRL(c) ((c)&0x1F)
#define ZUB_KEY_RETURN 13
#define ZUB_KEY_ESC 27

#endif
