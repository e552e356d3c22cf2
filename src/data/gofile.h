/* The go script: the small file the shell function runs after zub to change directory. */
#ifndef ZUB_GOFILE_H
#define ZUB_GOFILE_H

/* Rewrites path (a DD_MAXPATH buffer) into its quoted go-script form. */
void quoteString(char *path);
/* Writes the script that enters quotedPath (the empty one when the quoted form cannot hold
 * it), making the script's directory first; nothing without useGoScript. rawWanted is what
 * the shell integration asked for besides the script (gopath.h), which gets rawPath, the
 * same directory before it was normalised and quoted. 0 when written or not wanted, -1
 * (reported) when it or the raw path asked for could not be written, or it cannot lead
 * there: the empty script stands for a name its form cannot hold (a quote, a line break, a
 * backslash, a path its quoting would cut) unless the integration gets the raw path. */
int writeGoFile(const char *goFile, int *changedDrive, const char *driveSpec,
                const char *quotedPath, const char *rawPath, int useGoScript, int rawWanted);
/* Writes the go script of one newline, which leaves the shell where it is. 0 when written or
 * not wanted, -1 (reported) when the file, or the raw path asked for, cannot be emptied. */
int empty_zubgo(const char *goFile, int useGoScript, int rawWanted);

#endif
