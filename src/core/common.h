/* Limits, flag bits and the message-catalogue macros shared by every module. */
#ifndef ZUB_COMMON_H
#define ZUB_COMMON_H

#include <libintl.h>
#include <locale.h>

/* Size in bytes of every path buffer: a path holds at most DD_MAXPATH - 1 characters. */
#define DD_MAXPATH 1024

/* graphicsFlags bits, from -g, -ga, -gc, -gd and -K. */
#define GFX_BROWSE 1
#define GFX_DUMP 2
#define GFX_ALTNAV 4
#define GFX_COLOR 8
#define GFX_CENTER 16

/* stdoutFlags bits, from -o and -od. */
#define OUT_STDOUT 1
#define OUT_DUMP 2

/* The kind of match a chooser names in its count line: its isPerfect argument is 1 for
 * perfect matches, 0 for wild ones, and this for those of the looser try made when
 * neither kind was found. */
#define MATCH_LOOSE 2

/* Every user-visible message is looked up in the "zub" catalogue before it is printed.
 * N_ only marks a string in a static table for extraction; it is translated where used. */
#define _(s) dcgettext("zub", s, LC_MESSAGES)
#define N_(s) (s)

#endif
