# zub for bash: the program cannot change the shell's directory itself, so this function
# runs it with this shell's private go-script directory and then changes directory to the
# path the program left there. The program writes that path as raw bytes when ZUB_GO_RAW=1;
# it is read as data and never run, so every name reaches `cd` unexpanded.
# Enable with   eval "$(zub-shell-init bash)"   in ~/.bashrc.

# Makes the private directory (0700) that every jump of this shell reuses; 1 when it
# cannot be made.
__zub_mkdir() {
    local base=${XDG_RUNTIME_DIR:-}
    [ -n "$base" ] && [ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
    # The program rewrites backslashes and would not find a relative name again.
    case $base in
    /*) ;;
    *) base=/tmp ;;
    esac
    case $base in *\\*) base=/tmp ;; esac
    __zub_dir=$(command mktemp -d "${base%/}/zub.XXXXXXXX") || {
        __zub_dir=
        return 1
    }
}

# Removes the private directory when the shell ends; the exit status is kept for the
# rest of the EXIT trap.
__zub_quit() {
    local rc=$?
    [ -n "${__zub_dir:-}" ] && command rm -rf -- "$__zub_dir"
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

    # An option that ends the run before the -G is read writes no path; an old one left
    # in place must not be followed.
    if [ -n "$__zub_user_go" ]; then
        __zub_side=$__zub_user_go/zubgo.path
        if [ -f "$__zub_side" ] && [ ! -L "$__zub_side" ]; then : >|"$__zub_side"; fi
        ZUB_GO_RAW=1 command zub "$@" || __zub_rc=$?
    else
        if [ -z "${__zub_dir:-}" ] || [ ! -d "$__zub_dir" ]; then
            __zub_mkdir || {
                printf 'zub: cannot make a temporary directory\n' >&2
                return 1
            }
        fi
        __zub_side=$__zub_dir/zubgo.path
        : >|"$__zub_side"
        ZUB_GO_RAW=1 command zub -G "$__zub_dir" "$@" || __zub_rc=$?
    fi

    [ -f "$__zub_side" ] || return "$__zub_rc"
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
