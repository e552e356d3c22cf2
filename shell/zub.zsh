# zub for zsh: the program cannot change the shell's directory itself, so this function
# runs it with this shell's private go-script directory and then changes directory to the
# path the program left there. The program writes that path as raw bytes when ZUB_GO_RAW=1;
# it is read as data and never run, so every name reaches `cd` unexpanded.
# Enable with   eval "$(zub-shell-init zsh)"   in ~/.zshrc (after compinit).

# Makes the private directory (0700) that every jump of this shell reuses; 1 when it
# cannot be made.
__zub_mkdir() {
    emulate -L zsh
    local base=${XDG_RUNTIME_DIR:-}
    [[ -n $base && -d $base && -w $base ]] || base=${TMPDIR:-/tmp}
    # The program rewrites backslashes and would not find a relative name again.
    [[ $base == /* && $base != *\\* ]] || base=/tmp
    typeset -g __zub_dir
    __zub_dir=$(command mktemp -d "${base%/}/zub.XXXXXXXX") || {
        __zub_dir=
        return 1
    }
}

# Removes the private directory when the shell ends.
__zub_quit() {
    [[ -n ${__zub_dir:-} ]] && command rm -rf -- "$__zub_dir"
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

    # An option that ends the run before the -G is read writes no path; an old one left
    # in place must not be followed.
    if [[ -n $user_go ]]; then
        side=$user_go/zubgo.path
        [[ -f $side && ! -L $side ]] && : >|$side
        ZUB_GO_RAW=1 command zub "$@" || rc=$?
    else
        if [[ -z ${__zub_dir:-} || ! -d $__zub_dir ]]; then
            __zub_mkdir || {
                print -r -u2 -- 'zub: cannot make a temporary directory'
                return 1
            }
        fi
        side=$__zub_dir/zubgo.path
        : >|$side
        ZUB_GO_RAW=1 command zub -G "$__zub_dir" "$@" || rc=$?
    fi

    [[ -f $side ]] || return rc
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
__zub_mkdir || true
autoload -Uz add-zsh-hook
add-zsh-hook zshexit __zub_quit
