# zub for zsh: the program cannot change the shell's directory itself, so this function
# runs it with this shell's private go-script directory and then changes directory to the
# path the program left there. The program writes that path as raw bytes when ZUB_GO_RAW=1;
# it is read as data and never run, so every name reaches `cd` unexpanded.
# Enable with   eval "$(zub-shell-init zsh)"   in ~/.zshrc (after compinit).

# 0 when $1 is a directory of this user's own, not a link, that only this user may enter
# (0700): nobody else can have put anything into it. One that a cleaner removed and
# someone else made again under the same name is not.
__zub_private() {
    emulate -L zsh
    [[ -d $1 && ! -L $1 && -O $1 ]] || return 1
    local -a mode
    zstat -L -A mode +mode -- $1 2>/dev/null || return 1
    (( (mode[1] & 8#7777) == 8#700 ))
}

# 0 when $1 is a regular file of this user's own, not a link.
__zub_own_file() {
    [[ -f $1 && ! -L $1 && -O $1 ]]
}

# Makes the private directory (0700) that every jump of this shell reuses, named for the
# shell's PID; 1 when it cannot be made. Those of this user's zsh shells that ended
# without running zshexit (exec, a kill) are removed first.
__zub_mkdir() {
    emulate -L zsh
    setopt null_glob
    local base=${XDG_RUNTIME_DIR:-} old pid
    [[ -n $base && -d $base && -w $base ]] || base=${TMPDIR:-/tmp}
    # The program rewrites backslashes and would not find a relative name again.
    [[ $base == /* && $base != *\\* ]] || base=/tmp
    base=${base%/}
    for old in $base/zub.z[0-9]*.*; do
        [[ -d $old && ! -L $old && -O $old ]] || continue
        pid=${${old#$base/zub.z}%%.*}
        [[ $pid == <-> ]] || continue
        # One named for this shell's own PID was left by the shell that exec'd this one.
        if [[ $pid == $$ ]] || ! kill -0 $pid 2>/dev/null; then command rm -rf -- $old; fi
    done
    typeset -g __zub_dir
    __zub_dir=$(command mktemp -d "$base/zub.z$$.XXXXXXXX") || {
        __zub_dir=
        return 1
    }
}

# Removes the private directory when the shell ends.
__zub_quit() {
    [[ -n ${__zub_dir:-} ]] && __zub_private $__zub_dir && command rm -rf -- "$__zub_dir"
    return 0
}

zub() {
    emulate -L zsh
    local arg prev= user_go= side target
    integer no_go=0 rc=0
    # Only an exact -G followed by a plain word names a go-script directory.
    for arg in "$@"; do
        case $arg in
        (-GN*) no_go=1 ;;
        ([-+=]*) ;;
        (*) [[ $prev == -G ]] && user_go=$arg ;;
        esac
        prev=$arg
    done
    if (( no_go )); then
        command zub "$@"
        return
    fi

    # Only a path this run wrote is followed: an option that ends the run before the -G is
    # read writes none, and a file that others could have put there is never read.
    if [[ -n $user_go ]]; then
        side=$user_go/zubgo.path
        # Removed, not emptied: where others may write, it could be a link by now.
        [[ -e $side || -L $side ]] && command rm -f -- $side 2>/dev/null
        ZUB_GO_RAW=1 command zub "$@" || rc=$?
    else
        # Anything but our own file in our own directory: a new directory.
        side=${__zub_dir:-}/zubgo.path
        if ! __zub_private "${__zub_dir:-}" || { [[ -e $side || -L $side ]] && ! __zub_own_file $side }; then
            __zub_mkdir || {
                print -r -u2 -- 'zub: cannot make a temporary directory'
                return 1
            }
        fi
        side=$__zub_dir/zubgo.path
        : >|$side
        ZUB_GO_RAW=1 command zub -G "$__zub_dir" "$@" || rc=$?
        __zub_private $__zub_dir || return rc
    fi

    __zub_own_file $side || return rc
    # The path ends at its NUL; a file without one was not written by the program.
    if IFS= read -r -d '' target <$side; then
        [[ $target == /* ]] || target=./$target
        # The program counts the visit itself; the directory hook, when there, must not.
        local __zub_jumping=1
        builtin cd -- "$target" || { (( rc == 0 )) && rc=1 }
    elif [[ -n $target ]]; then
        print -r -u2 -- 'zub: unexpected go path file, directory not changed'
        (( rc == 0 )) && rc=1
    fi
    return rc
}

# The private directory is made now and goes when the shell exits.
zmodload -F zsh/stat b:zstat
__zub_mkdir || true
autoload -Uz add-zsh-hook
add-zsh-hook zshexit __zub_quit
