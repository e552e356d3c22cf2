/* The shell integration's exact copy of the go script's target: the quoted form cannot
 * hold every name, so an integration that asks for it (ZUB_GO_RAW=1 in the environment)
 * also gets the raw bytes in "zubgo.path" beside the go script; with ZUB_GO_RAW=link, a
 * symbolic link "zubgo.link" to the directory instead, for a shell that cannot hold every
 * name in a variable. Nobody else sees either. "wanted" below is what the integration
 * asked for: 1 the raw path, 2 the link, 0 neither. */
#ifndef ZUB_GOPATH_H
#define ZUB_GOPATH_H

/* Keeps a copy of the directory the run is about to go to, before it is normalised and
 * quoted; the next gopath_write writes it. */
void gopath_note(const char *rawPath);
/* 1 when the noted directory holds a backslash: a name character here, which the quoted
 * form, where it separates, cannot carry. */
int gopath_noted_backslash(void);
/* Writes the noted directory, NUL-terminated, into zubgo.path beside goFile, or empties
 * that file when nothing was noted or the go script leads nowhere; nothing at all unless
 * the integration asked for it. Reports a file it cannot write and goes on. */
void gopath_write(const char *goFile, int wanted);
/* Forgets the noted directory and empties zubgo.path beside goFile (as gopath_write). */
void gopath_clear(const char *goFile, int wanted);

#endif
