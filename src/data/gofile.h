/* The go script: the small file the shell function runs after zub to change directory. */
#ifndef ZUB_GOFILE_H
#define ZUB_GOFILE_H

/* Rewrites path (a DD_MAXPATH buffer) into its quoted go-script form. */
void quoteString(char *path);
/* Writes the script that enters quotedPath (the empty one when the quoted form cannot hold
 * it), making the script's directory first; nothing without useGoScript. rawWanted is what
 * the shell integration asked for besides the script (gopath.h). 0 when written or not
 * wanted, -1 (reported) when it could not be written or cannot lead there: the empty script
 * stands for a name its form cannot hold unless the integration gets the raw path. */
int writeGoFile(const char *goFile, int *changedDrive, const char *driveSpec,
                const char *quotedPath, int useGoScript, int rawWanted);
/* Writes the go script of one newline, which leaves the shell where it is. 0 when written or
 * not wanted, -1 (reported) when the file cannot be opened. */
int empty_zubgo(const char *goFile, int useGoScript, int rawWanted);

#endif
