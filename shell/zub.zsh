# zub for zsh: the program cannot change the shell's directory itself, so this function
# runs it with a private go-script directory and then changes directory from the script.
# The script is read as data and never run: directory names reach `cd` unexpanded.
# Enable with   eval "$(zub-shell-init zsh)"   in ~/.zshrc (after compinit).

# Reads the go script $1; on success sets __zub_target to the directory it names.
# Returns 0 for a directory, 1 for no change (the empty script or no script), 2 for a
# script of unexpected form.
__zub_read_go() {
    emulate -L zsh
    local line state=start quoted= bs='\' pct='%%'
    __zub_target=
    [[ -f $1 ]] || return 1
    while IFS= read -r line || [[ -n $line ]]; do
        case $state:$line in
        (start:'@echo off') state=echo ;;
        (start:) state=empty ;;
        (echo:[A-Za-z]:) state=drive ;;
        (echo:'cd "'*'"' | drive:'cd "'*'"')
            quoted=${line#cd \"} state=dir ;;
        (echo:'pushd "'*'"' | drive:'pushd "'*'"')
            quoted=${line#pushd \"} state=dir ;;
        (*) state=bad ;;
        esac
    done <$1
    case $state in
    (start | empty) return 1 ;;
    (dir) ;;
    (*) return 2 ;;
    esac
    quoted=${quoted%\"}
    # The program cuts a quoted path at about 1020 characters; a cut path could name
    # some other directory, so such a script is not followed.
    if [[ -z $quoted || ${#quoted} -ge 1020 ]]; then
        return 2
    fi
    # Backslashes stood for slashes and every % was doubled.
    quoted=${quoted//"$bs"//}
    __zub_target=${quoted//"$pct"/%}
    [[ $__zub_target == /* ]] || __zub_target=./$__zub_target
    return 0
}

zub() {
    emulate -L zsh
    setopt local_traps
    local arg prev= user_go= no_go=0 tmp= base go rc __zub_target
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

    if [[ -n $user_go ]]; then
        go=$user_go/zubgo.cmd
        # An option that ends the run before the -G is read writes no script there; an
        # old script left in place must not be followed.
        [[ -f $go ]] && print -r -- '' >$go
    else
        base=${TMPDIR:-/tmp}
        # The program rewrites backslashes and would not find a relative name again.
        [[ $base == /* && $base != *\\* ]] || base=/tmp
        tmp=$(command mktemp -d "${base%/}/zub.XXXXXXXX") || {
            print -r -u2 -- 'zub: cannot make a temporary directory'
            return 1
        }
        go=$tmp/zubgo.cmd
    fi

    # An interrupt of the program must not abort this function before it cleans up.
    trap ':' INT
    if [[ -n $tmp ]]; then
        command zub -G "$tmp" "$@"
    else
        command zub "$@"
    fi
    rc=$?
    trap - INT

    __zub_read_go "$go"
    case $? in
    (0) builtin cd -- "$__zub_target" || { (( rc == 0 )) && rc=1 } ;;
    (2) print -r -u2 -- 'zub: unexpected go script, directory not changed' ;;
    esac
    [[ -n $tmp ]] && command rm -rf -- "$tmp"
    return rc
}
