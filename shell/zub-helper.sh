# shellcheck shell=sh
# Helper of the tcsh and elvish integrations, run by /bin/sh; the names it handles are
# passed as arguments and never evaluated.
#   private TAG PID   makes the shell's private directory (0700) and prints its name. These
#                     shells run nothing when they exit, so the directories of shells that
#                     have ended (named by TAG and their PID) are removed here.
#   jump DIR ARGS...  runs the program with ARGS for tcsh, which cannot hold every byte of a
#                     name: the path the program leaves is made the target of the symbolic
#                     link DIR/zubgo.link, which tcsh enters. Exits with the program's status.

private() {
    base=${XDG_RUNTIME_DIR:-}
    if [ -z "$base" ] || [ ! -d "$base" ] || [ ! -w "$base" ]; then base=${TMPDIR:-/tmp}; fi
    # The program rewrites backslashes and would not find a relative name again; the shells
    # read the name back as words.
    case $base in
    /*) ;;
    *) base=/tmp ;;
    esac
    case $base in *[\\[:space:]]*) base=/tmp ;; esac
    base=${base%/}
    for old in "$base/zub.$1"[0-9]*.*; do
        if [ ! -d "$old" ] || [ -L "$old" ] || [ ! -O "$old" ]; then continue; fi
        pid=${old#"$base/zub.$1"}
        pid=${pid%%.*}
        case $pid in *[!0-9]*) continue ;; esac
        # One named for the shell's own PID was left by the shell that exec'd it.
        if [ "$pid" = "$2" ] || ! kill -0 "$pid" 2>/dev/null; then rm -rf -- "$old"; fi
    done
    mktemp -d "$base/zub.$1$2.XXXXXXXX"
}

# Reads file $1 whole into text; a NUL at its end is dropped by the read, line breaks
# inside are kept.
slurp() {
    text='' sep='' line=''
    while IFS= read -r line; do
        text=$text$sep$line
        sep='
'
    done <"$1"
    text=$text$sep$line
}

jump() {
    dir=$1
    shift
    prev='' user_go='' no_go=0 rc=0
    # Only an exact -G followed by a plain word names a go-script directory.
    for arg in "$@"; do
        case $arg in
        -GN*) no_go=1 ;;
        [-+=]*) ;;
        *) if [ "$prev" = -G ]; then user_go=$arg; fi ;;
        esac
        prev=$arg
    done
    # The shell's own directory, as the shell checked it: anything else there is not ours.
    if [ ! -d "$dir" ] || [ -L "$dir" ] || [ ! -O "$dir" ]; then exit 1; fi
    link=$dir/zubgo.link
    if [ -L "$link" ]; then rm -f -- "$link"; fi
    if [ "$no_go" = 1 ]; then exec zub "$@"; fi
    # Only a path this run wrote is followed: an option that ends the run before the -G is
    # read writes none, and a file that others could have put there is never read.
    if [ -n "$user_go" ]; then
        side=$user_go/zubgo.path
        # Removed, not emptied: where others may write, it could be a link by now.
        if [ -e "$side" ] || [ -L "$side" ]; then rm -f -- "$side" 2>/dev/null; fi
        ZUB_GO_RAW=1 zub "$@" || rc=$?
    else
        side=$dir/zubgo.path
        if [ -e "$side" ] || [ -L "$side" ]; then
            if [ ! -f "$side" ] || [ -L "$side" ] || [ ! -O "$side" ]; then exit 1; fi
        fi
        : >|"$side"
        ZUB_GO_RAW=1 zub -G "$dir" "$@" || rc=$?
    fi
    if [ ! -f "$side" ] || [ -L "$side" ] || [ ! -O "$side" ]; then exit "$rc"; fi
    slurp "$side"
    [ -n "$text" ] || exit "$rc"
    case $text in
    /*) ;;
    *) text=$PWD/$text ;;
    esac
    ln -s -- "$text" "$link" || { [ "$rc" = 0 ] && rc=1; }
    exit "$rc"
}

case ${1-} in
private)
    shift
    private "$@"
    ;;
jump)
    shift
    jump "$@"
    ;;
*) exit 2 ;;
esac
