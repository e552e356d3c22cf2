/* The shell integration's exact copy of the go script's target: the quoted form cannot
 * hold every name, so an integration that asks for it (ZUB_GO_RAW=1 in the environment)
 * also gets the raw bytes in "zubgo.path" beside the go script; with ZUB_GO_RAW=link, a
 * symbolic link "zubgo.link" to the directory instead, for a shell that cannot hold every
 * name in a variable. Nobody else sees either. "wanted" below is what the integration
 * asked for: 1 the raw path, 2 the link, 0 neither. */
#ifndef ZUB_GOPATH_H
#define ZUB_GOPATH_H

/* 1 when rawPath holds a backslash: a name character here, which the quoted form, where it
 * separates, cannot carry. */
int gopath_has_backslash(const char *rawPath);
/* Writes rawPath, the directory the run goes to before it is normalised and quoted,
 * NUL-terminated, into zubgo.path beside goFile, or empties that file when rawPath is empty
 * or too long to be passed on whole; nothing at all unless the integration asked for it
 * (wanted, as from gopath_wanted). 0 when written or not wanted, -1 (reported) when the
 * file or link could not be written: the integration must not follow what is there. */
int gopath_write(const char *goFile, const char *rawPath, int wanted);

#endif
