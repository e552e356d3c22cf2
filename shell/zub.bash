# zub for bash: the program cannot change the shell's directory itself, so this function
# runs it with this shell's private go-script directory and then changes directory to the
# path the program left there. The program writes that path as raw bytes when ZUB_GO_RAW=1;
# it is read as data and never run, so every name reaches `cd` unexpanded.
# Enable with   eval "$(zub-shell-init bash)"   in ~/.bashrc.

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

# Makes the private directory (0700) that every jump of this shell reuses, named for the
# shell's PID; 1 when it cannot be made. Those of this user's bash shells that ended
# without their EXIT trap (exec, a kill) are removed first.
__zub_mkdir() {
    local base=${XDG_RUNTIME_DIR:-} old pid globs
    [ -n "$base" ] && [ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
    # The program rewrites backslashes and would not find a relative name again.
    case $base in
    /*) ;;
    *) base=/tmp ;;
    esac
    case $base in *\\*) base=/tmp ;; esac
    base=${base%/}
    # The user's glob options must not turn no match into an error.
    globs=$(shopt -p nullglob failglob)
    shopt -s nullglob
    shopt -u failglob
    for old in "$base"/zub.b[0-9]*.*; do
        __zub_private "$old" || continue
        pid=${old#"$base/zub.b"}
        pid=${pid%%.*}
        case $pid in *[!0-9]*) continue ;; esac
        # One named for this shell's own PID was left by the shell that exec'd this one.
        if [ "$pid" = "$$" ] || ! kill -0 "$pid" 2>/dev/null; then command rm -rf -- "$old"; fi
    done
    eval "$globs"
    __zub_dir=$(command mktemp -d "$base/zub.b$$.XXXXXXXX") || {
        __zub_dir=
        return 1
    }
}

# Removes the private directory when the shell ends; the exit status is kept for the
# rest of the EXIT trap.
__zub_quit() {
    local rc=$?
    [ -n "${__zub_dir:-}" ] && __zub_private "$__zub_dir" && command rm -rf -- "$__zub_dir"
    return "$rc"
}

# Reads the raw path file $1 into __zub_target: 0 for a directory, 1 for no change (an
# empty file), 2 for a file the program never writes (no terminating NUL).
__zub_read_path() {
    __zub_target=
    IFS= read -r -d '' __zub_target <"$1" && return 0
    [ -z "$__zub_target" ] && return 1
    return 2
}

# bash runs a command from the place it first found it at: once another installation took
# over (the program gone from there), every call would fail until `hash -r`. A place that
# holds no program any more is forgotten, so that the call looks along PATH again.
__zub_rehash() {
    if [ -n "${BASH_CMDS[zub]-}" ] && [ ! -x "${BASH_CMDS[zub]}" ]; then hash -d zub; fi
}

zub() {
    local __zub_arg __zub_prev='' __zub_user_go='' __zub_no_go=0 __zub_side __zub_rc=0 __zub_target
    __zub_rehash
    # Only an exact -G followed by a plain word names a go-script directory.
    for __zub_arg in "$@"; do
        case $__zub_arg in
        -GN*) __zub_no_go=1 ;;
        [-+=]*) ;;
        *) [ "$__zub_prev" = -G ] && __zub_user_go=$__zub_arg ;;
        esac
        __zub_prev=$__zub_arg
    done
    if [ "$__zub_no_go" = 1 ]; then
        command zub "$@"
        return
    fi

    # Only a path this run wrote is followed: an option that ends the run before the -G is
    # read writes none, and a file that others could have put there is never read.
    if [ -n "$__zub_user_go" ]; then
        __zub_side=$__zub_user_go/zubgo.path
        # Removed, not emptied: where others may write, it could be a link by now.
        if [ -e "$__zub_side" ] || [ -L "$__zub_side" ]; then
            command rm -f -- "$__zub_side" 2>/dev/null
        fi
        ZUB_GO_RAW=1 command zub "$@" || __zub_rc=$?
    else
        # Anything but our own file in our own directory: a new directory.
        __zub_side=${__zub_dir:-}/zubgo.path
        if ! __zub_private "${__zub_dir:-}" ||
            { { [ -e "$__zub_side" ] || [ -L "$__zub_side" ]; } && ! __zub_own_file "$__zub_side"; }; then
            __zub_mkdir || {
                printf 'zub: cannot make a temporary directory\n' >&2
                return 1
            }
        fi
        __zub_side=$__zub_dir/zubgo.path
        : >|"$__zub_side"
        ZUB_GO_RAW=1 command zub -G "$__zub_dir" "$@" || __zub_rc=$?
        __zub_private "$__zub_dir" || return "$__zub_rc"
    fi

    __zub_own_file "$__zub_side" || return "$__zub_rc"
    if __zub_read_path "$__zub_side"; then
        case $__zub_target in
        /*) ;;
        *) __zub_target=./$__zub_target ;;
        esac
        # The program counts the visit itself; the prompt hook, when there, must not.
        if builtin cd -- "$__zub_target"; then
            __zub_visited=$PWD
        elif [ "$__zub_rc" = 0 ]; then
            __zub_rc=1
        fi
    elif [ -n "$__zub_target" ]; then
        printf 'zub: unexpected go path file, directory not changed\n' >&2
        [ "$__zub_rc" = 0 ] && __zub_rc=1
    fi
    return "$__zub_rc"
}

# The private directory is made now and goes when the shell exits; an EXIT trap already
# set runs after it.
__zub_mkdir || true
# Called with the words of `trap -p EXIT`: trap -- COMMAND EXIT.
__zub_chain_exit() {
    # shellcheck disable=SC2064,SC2317 # run through eval; the old command is put in now
    trap -- "__zub_quit; $3" EXIT
}
if [ -n "$(trap -p EXIT)" ]; then
    eval "__zub_chain_exit $(trap -p EXIT)"
else
    trap -- __zub_quit EXIT
fi
unset -f __zub_chain_exit
