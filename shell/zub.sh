# shellcheck shell=sh
# zub for POSIX shells (dash, busybox ash, mksh, ksh93, yash): the program cannot change
# the shell's directory itself, so this function runs it with this shell's private
# go-script directory and then changes directory to the path the program left there. The
# program writes that path as raw bytes when ZUB_GO_RAW=1; it is read as data and never
# run, so every name reaches `cd` unexpanded.
# Enable with   eval "$(zub-shell-init sh)"   in the start-up file ($ENV, ~/.shrc,
# ~/.mkshrc, ~/.kshrc, ~/.yashrc).
# Only POSIX features: no `local` (ksh93 has none in these functions), so the function's
# variables are globals named __zub_*.

# 0 when $1 is a directory of this user's own and not a link: nobody else can have put
# anything into the one mktemp made (0700). One that a cleaner removed and someone else
# made again under the same name is not.
__zub_private() {
    [ -d "$1" ] && [ ! -L "$1" ] && [ -O "$1" ]
}

# 0 when $1 is a regular file of this user's own, not a link.
__zub_own_file() {
    [ -f "$1" ] && [ ! -L "$1" ] && [ -O "$1" ]
}

# 0 when something other than our own regular file lies at $1.
__zub_foreign() {
    if [ -e "$1" ] || [ -L "$1" ]; then ! __zub_own_file "$1"; else return 1; fi
}

# Makes the private directory (0700) that every jump of this shell reuses, named for the
# shell's PID; 1 when it cannot be made. Those of this user's shells that ended without
# their EXIT trap (exec, a kill) are removed first.
__zub_mkdir() {
    __zub_base=${XDG_RUNTIME_DIR:-}
    if [ -z "$__zub_base" ] || [ ! -d "$__zub_base" ] || [ ! -w "$__zub_base" ]; then
        __zub_base=${TMPDIR:-/tmp}
    fi
    # The program rewrites backslashes and would not find a relative name again.
    case $__zub_base in
    /*) ;;
    *) __zub_base=/tmp ;;
    esac
    case $__zub_base in *\\*) __zub_base=/tmp ;; esac
    __zub_base=${__zub_base%/}
    for __zub_old in "$__zub_base"/zub.s[0-9]*.*; do
        __zub_private "$__zub_old" || continue
        __zub_pid=${__zub_old#"$__zub_base/zub.s"}
        __zub_pid=${__zub_pid%%.*}
        case $__zub_pid in *[!0-9]*) continue ;; esac
        # One named for this shell's own PID was left by the shell that exec'd this one.
        if [ "$__zub_pid" = "$$" ] || ! kill -0 "$__zub_pid" 2>/dev/null; then
            command rm -rf -- "$__zub_old"
        fi
    done
    __zub_dir=$(command mktemp -d "$__zub_base/zub.s$$.XXXXXXXX") || {
        __zub_dir=
        return 1
    }
}

# Removes the private directory when the shell ends; the exit status is kept for the
# rest of the EXIT trap.
__zub_quit() {
    __zub_quit_rc=$?
    if [ -n "${__zub_dir:-}" ] && __zub_private "$__zub_dir"; then
        command rm -rf -- "$__zub_dir"
    fi
    return "$__zub_quit_rc"
}

# Reads file $1 whole into __zub_text; 1 when the shell could not read all of it. The
# read of the last piece ends at the end of the file and fails, but keeps what it read; a
# NUL there is dropped by every one of these shells, and line breaks inside are kept. A
# shell that cannot hold some bytes (yash: bytes that are no character of the locale)
# stops early with a message: then what it read is not the path.
__zub_slurp() {
    __zub_text='' __zub_sep='' __zub_line=''
    while IFS= read -r __zub_line; do
        __zub_text=$__zub_text$__zub_sep$__zub_line
        __zub_sep='
'
    done <"$1" 2>|"$__zub_dir/zubgo.err"
    __zub_text=$__zub_text$__zub_sep$__zub_line
    [ ! -s "$__zub_dir/zubgo.err" ]
}

zub() {
    __zub_prev='' __zub_user_go='' __zub_no_go=0 __zub_rc=0
    # Only an exact -G followed by a plain word names a go-script directory.
    for __zub_arg in "$@"; do
        case $__zub_arg in
        -GN*) __zub_no_go=1 ;;
        [-+=]*) ;;
        *) if [ "$__zub_prev" = -G ]; then __zub_user_go=$__zub_arg; fi ;;
        esac
        __zub_prev=$__zub_arg
    done
    if [ "$__zub_no_go" = 1 ]; then
        command zub "$@"
        return
    fi

    # Only a path this run wrote is followed: an option that ends the run before the -G is
    # read writes none, and a file that others could have put there is never read. The
    # private directory holds the messages of the read too; anything but our own files in
    # our own directory: a new directory.
    if ! __zub_private "${__zub_dir:-}" || __zub_foreign "$__zub_dir/zubgo.path" ||
        __zub_foreign "$__zub_dir/zubgo.err"; then
        if ! __zub_mkdir; then
            printf 'zub: cannot make a temporary directory\n' >&2
            return 1
        fi
    fi
    if [ -n "$__zub_user_go" ]; then
        __zub_side=$__zub_user_go/zubgo.path
        # Removed, not emptied: where others may write, it could be a link by now.
        if [ -e "$__zub_side" ] || [ -L "$__zub_side" ]; then
            command rm -f -- "$__zub_side" 2>/dev/null
        fi
        ZUB_GO_RAW=1 command zub "$@" || __zub_rc=$?
    else
        __zub_side=$__zub_dir/zubgo.path
        # `command` keeps a failed redirection from ending the shell (dash).
        if ! { command : >|"$__zub_side"; } 2>/dev/null; then
            printf 'zub: cannot empty %s\n' "$__zub_side" >&2
            return 1
        fi
        ZUB_GO_RAW=1 command zub -G "$__zub_dir" "$@" || __zub_rc=$?
    fi

    if ! __zub_private "$__zub_dir" || ! __zub_own_file "$__zub_side"; then
        return "$__zub_rc"
    fi
    if ! __zub_slurp "$__zub_side"; then
        printf 'zub: this shell cannot hold the name of the directory; not changed\n' >&2
        if [ "$__zub_rc" = 0 ]; then __zub_rc=1; fi
    elif [ -n "$__zub_text" ]; then
        case $__zub_text in
        /*) ;;
        *) __zub_text=./$__zub_text ;;
        esac
        # The program counts the visit itself; the directory hook, when there, must not.
        __zub_jumping=1
        if ! command cd -- "$__zub_text"; then
            if [ "$__zub_rc" = 0 ]; then __zub_rc=1; fi
        fi
        __zub_jumping=
    fi
    return "$__zub_rc"
}

# Called through eval with the words of `trap -p` or `trap`: trap [--] COMMAND SIGNAL,
# one after another; puts __zub_quit in front of the EXIT command found there.
# shellcheck disable=SC2317
__zub_chain_exit() {
    __zub_old=''
    while [ $# -gt 0 ]; do
        if [ "$1" = trap ] && [ $# -ge 3 ]; then
            shift
            if [ "$1" = -- ]; then shift; fi
            __zub_line=$1
            shift
            while [ $# -gt 0 ] && [ "$1" != trap ]; do
                case $1 in EXIT | 0) __zub_old=$__zub_line ;; esac
                shift
            done
        else
            shift
        fi
    done
    # shellcheck disable=SC2064 # the old command is put in place now, on purpose
    trap "__zub_quit
$__zub_old" EXIT
}

# The private directory is made now and goes when the shell exits; an EXIT trap already
# set runs after it. `trap` alone leaves EXIT out in ksh93, `trap -p` is not in every
# shell; either prints commands for the shell to read back, which is what eval does here.
__zub_mkdir || true
if [ -n "${__zub_dir:-}" ]; then
    # shellcheck disable=SC3049 # -p is tried, and `trap` alone taken where it is unknown
    { command trap -p || command trap; } >|"$__zub_dir/zubgo.path" 2>/dev/null
    __zub_slurp "$__zub_dir/zubgo.path" || true
    : >|"$__zub_dir/zubgo.path"
    eval "__zub_chain_exit $__zub_text"
fi
unset -f __zub_chain_exit
