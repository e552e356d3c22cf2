/* The looser match. It runs on every line of the tree files once the usual search has
 * found nothing, so a line is first tested on its raw bytes: a last component of ASCII
 * only must hold the last part's longest literal run (in either letter case), which
 * rejects nearly every line without copying it. Only the lines left are folded, cut into
 * components and matched part by part with dd_match, so wildcards keep their meaning
 * inside a component and never reach across a '/'.
 *
 * The parts are taken greedily: each one in the first component after the previous
 * part's that holds it. Taking an earlier component never leaves fewer components for
 * the parts after it, so no other choice can succeed where this one fails. */
#include "base/loosematch.h"

#include <langinfo.h>
#include <locale.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "base/match.h"
#include "core/alloc.h"
#include "core/common.h"

static int asciiOnly(const char *text, size_t len);
static uint32_t decode(const unsigned char *s, size_t len, size_t *used);
static char baseLetter(uint32_t c);
static int combiningMark(uint32_t c);

/* Latin letters with diacritics, from U+00C0: the base letter, or '.' for one that has
 * none (a ligature, a letter of its own, a sign). Letters with a stroke (Ø, Đ, Ł) count
 * as accented: nobody types the stroke. */
static const char kLatin1[] =
    "AAAAAA.CEEEEIIII"  /* U+00C0 */
    ".NOOOOO.OUUUUY.."  /* U+00D0 */
    "aaaaaa.ceeeeiiii"  /* U+00E0 */
    ".nooooo.ouuuuy.y"; /* U+00F0 */
static const char kLatinA[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi..JjKk.LlLlLlLlLlNnNnNn...OoOoOo..RrRrRrSs"
    "SsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZz.";       /* U+0100 to U+017F */
static const char kPinyin[] = "AaIiOoUuUuUuUuUu"; /* U+01CD to U+01DC */
static const char kRomanian[] = "SsTt";           /* U+0218 to U+021B */

static char baseLetter(uint32_t c) {
    char b = '.';
    if (c >= 0xC0 && c <= 0xFF)
        b = kLatin1[c - 0xC0];
    else if (c >= 0x100 && c <= 0x17F)
        b = kLatinA[c - 0x100];
    else if (c >= 0x1CD && c <= 0x1DC)
        b = kPinyin[c - 0x1CD];
    else if (c >= 0x218 && c <= 0x21B)
        b = kRomanian[c - 0x218];
    return b == '.' ? 0 : b;
}

/* The combining diacritical marks: what a decomposed accent is written with. */
static int combiningMark(uint32_t c) {
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F);
}

/* The character of the well-formed two- or three-byte sequence at s, its length in *used;
 * 0 for anything else (the folding copies that byte alone). Longer sequences hold
 * nothing that folds. */
static uint32_t decode(const unsigned char *s, size_t len, size_t *used) {
    if (len >= 2 && s[0] >= 0xC2 && s[0] <= 0xDF && (s[1] & 0xC0) == 0x80) {
        *used = 2;
        return (uint32_t)(s[0] & 0x1F) << 6 | (s[1] & 0x3F);
    }
    if (len >= 3 && (s[0] & 0xF0) == 0xE0 && (s[1] & 0xC0) == 0x80 && (s[2] & 0xC0) == 0x80) {
        uint32_t c = (uint32_t)(s[0] & 0x0F) << 12 | (uint32_t)(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
            *used = 3;
            return c;
        }
    }
    return 0;
}

size_t foldAccents(char *out, const char *text, size_t len) {
    const unsigned char *s = (const unsigned char *)text;
    size_t n = 0;
    for (size_t i = 0; i < len;) {
        size_t used = 1;
        uint32_t c = s[i] < 0x80 ? 0 : decode(s + i, len - i, &used);
        char base = c ? baseLetter(c) : 0;
        if (base)
            out[n++] = base;
        else if (!c || !combiningMark(c))
            memcpy(out + n, s + i, used), n += used;
        i += used;
    }
    out[n] = '\0';
    return n;
}

int accentsFoldable(void) {
    if (MB_CUR_MAX <= 1) return 0;
    const char *set = nl_langinfo(CODESET);
    return set && (strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "utf8") == 0);
}

int looseCompile(LoosePattern *p, const char *fragment, int icase) {
    memset(p, 0, sizeof *p);
    p->icase = icase;
    p->fold = accentsFoldable();
    p->singleByte = MB_CUR_MAX == 1;
    size_t len = strlen(fragment);
    p->parts = (char **)xcalloc(len / 2 + 1, sizeof *p->parts, "looseCompile()");
    for (size_t i = 0; i < len;) {
        size_t end = i;
        while (end < len && fragment[end] != '/') end++;
        if (end > i) {
            char *part = (char *)xmalloc(end - i + 3, "looseCompile()");
            part[0] = '*';
            size_t n = p->fold ? foldAccents(part + 1, fragment + i, end - i)
                               : (memcpy(part + 1, fragment + i, end - i), end - i);
            part[n + 1] = '*';
            part[n + 2] = '\0';
            p->parts[p->count++] = part;
        }
        i = end + 1;
    }
    if (p->count > 0) {
        const char *last = p->parts[p->count - 1];
        p->lastRun = (char *)xmalloc(strlen(last) + 1, "looseCompile()");
        p->lastRunLen = (size_t)dd_literal_run(last, (int)strlen(last), p->lastRun);
    }
    return p->count;
}

void looseFree(LoosePattern *p) {
    for (int i = 0; i < p->count; i++) free(p->parts[i]);
    free(p->parts);
    free(p->lastRun);
    memset(p, 0, sizeof *p);
}

static int asciiOnly(const char *text, size_t len) {
    for (size_t i = 0; i < len; i++)
        if ((unsigned char)text[i] >= 0x80) return 0;
    return 1;
}

int looseMatch(const LoosePattern *p, const char *path, size_t len) {
    if (p->count == 0 || len == 0 || len >= DD_MAXPATH) return 0;
    const char *cut = (const char *)memrchr(path, '/', len);
    size_t nameAt = cut ? (size_t)(cut - path) + 1 : 0;
    /* In a single-byte locale, or for ASCII, nothing folds to an ASCII letter but the
     * letter itself; a UTF-8 character may (an accented one, a Kelvin sign). */
    if ((p->singleByte || asciiOnly(path + nameAt, len - nameAt)) &&
        !dd_holds_run(path + nameAt, p->lastRun, p->lastRunLen))
        return 0;

    char text[DD_MAXPATH];
    if (p->fold)
        len = foldAccents(text, path, len);
    else
        memcpy(text, path, len), text[len] = '\0';
    /* The components from the end: the last one holds the last part, then the parts
     * before it from the first component on. */
    char *last = strrchr(text, '/');
    char *name = last ? last + 1 : text;
    if (!dd_match(name, p->parts[p->count - 1], p->icase)) return 0;
    if (p->count == 1) return 1;
    if (!last) return 0;
    *last = '\0';
    int part = 0;
    for (char *c = text; part < p->count - 1;) {
        char *slash = strchr(c, '/');
        if (slash) *slash = '\0';
        if (*c && dd_match(c, p->parts[part], p->icase)) part++;
        if (!slash) break;
        c = slash + 1;
    }
    return part == p->count - 1;
}
