# zub for bash: the program cannot change the shell's directory itself, so this function
# runs it with a private go-script directory and then changes directory from the script.
# The script is read as data and never run: directory names reach `cd` unexpanded.
# Enable with   eval "$(zub-shell-init bash)"   in ~/.bashrc.

# Reads the go script $1; on success sets __zub_target to the directory it names.
# Returns 0 for a directory, 1 for no change (the empty script or no script), 2 for a
# script of unexpected form.
__zub_read_go() {
    local line n=0 state=start quoted='' bs=\\ pct='%%'
    __zub_target=
    [ -f "$1" ] || return 1
    while IFS= read -r line || [ -n "$line" ]; do
        n=$((n + 1))
        case $state:$line in
        start:'@echo off') state='echo' ;;
        start:) state=empty ;;
        echo:[A-Za-z]:) state=drive ;;
        echo:'cd "'*'"' | drive:'cd "'*'"')
            quoted=${line#cd \"} state=dir ;;
        echo:'pushd "'*'"' | drive:'pushd "'*'"')
            quoted=${line#pushd \"} state=dir ;;
        *) state=bad ;;
        esac
    done <"$1"
    case $state in
    start | empty) return 1 ;;
    dir) ;;
    *) return 2 ;;
    esac
    quoted=${quoted%\"}
    # The program cuts a quoted path at about 1020 characters; a cut path could name
    # some other directory, so such a script is not followed.
    if [ -z "$quoted" ] || [ "${#quoted}" -ge 1020 ]; then
        return 2
    fi
    # Backslashes stood for slashes and every % was doubled.
    quoted=${quoted//"$bs"//}
    __zub_target=${quoted//"$pct"/%}
    case $__zub_target in
    /*) ;;
    *) __zub_target=./$__zub_target ;;
    esac
    return 0
}

zub() {
    local __zub_arg __zub_prev='' __zub_user_go='' __zub_no_go=0 __zub_tmp='' __zub_base
    local __zub_go __zub_rc __zub_target __zub_int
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

    if [ -n "$__zub_user_go" ]; then
        __zub_go=$__zub_user_go/zubgo.cmd
        # An option that ends the run before the -G is read writes no script there; an
        # old script left in place must not be followed.
        [ -f "$__zub_go" ] && printf '\n' >"$__zub_go"
    else
        __zub_base=${TMPDIR:-/tmp}
        # The program rewrites backslashes and would not find a relative name again.
        case $__zub_base in
        /*) ;;
        *) __zub_base=/tmp ;;
        esac
        case $__zub_base in *\\*) __zub_base=/tmp ;; esac
        __zub_tmp=$(command mktemp -d "${__zub_base%/}/zub.XXXXXXXX") || {
            printf 'zub: cannot make a temporary directory\n' >&2
            return 1
        }
        __zub_go=$__zub_tmp/zubgo.cmd
    fi

    # An interrupt of the program must not abort this function before it cleans up.
    __zub_int=$(trap -p INT)
    trap ':' INT
    if [ -n "$__zub_tmp" ]; then
        command zub -G "$__zub_tmp" "$@"
    else
        command zub "$@"
    fi
    __zub_rc=$?
    if [ -n "$__zub_int" ]; then eval "$__zub_int"; else trap - INT; fi

    __zub_read_go "$__zub_go"
    case $? in
    0) builtin cd -- "$__zub_target" || { [ "$__zub_rc" = 0 ] && __zub_rc=1; } ;;
    2) printf 'zub: unexpected go script, directory not changed\n' >&2 ;;
    esac
    [ -n "$__zub_tmp" ] && command rm -rf -- "$__zub_tmp"
    return "$__zub_rc"
}
