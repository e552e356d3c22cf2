# zub for fish: the program cannot change the shell's directory itself, so this function
# runs it with a private go-script directory and then changes directory from the script.
# The script is read as data and never run: directory names reach `cd` unexpanded.
# Enable with   zub-shell-init fish | source   in ~/.config/fish/config.fish.

# Reads the go script $argv[1]; prints the directory it names.
# Returns 0 for a directory, 1 for no change (the empty script or no script), 2 for a
# script of unexpected form.
function __zub_read_go
    set -l state start
    set -l quoted
    test -f $argv[1]; or return 1
    while read -l line; or test -n "$line"
        switch "$state:$line"
            case 'start:@echo off'
                set state echo
            case start:
                set state empty
            case 'echo:cd "*"' 'drive:cd "*"'
                set quoted (string sub -s 5 -- $line)
                set state dir
            case 'echo:pushd "*"' 'drive:pushd "*"'
                set quoted (string sub -s 8 -- $line)
                set state dir
            case 'echo:?:'
                if string match -qr '^[A-Za-z]:$' -- $line
                    set state drive
                else
                    set state bad
                end
            case '*'
                set state bad
        end
    end <$argv[1]
    switch $state
        case start empty
            return 1
        case dir
        case '*'
            return 2
    end
    set quoted (string sub -e -1 -- $quoted)
    # The program cuts a quoted path at about 1020 characters; a cut path could name
    # some other directory, so such a script is not followed.
    if test -z "$quoted"; or test (string length -- $quoted) -ge 1020
        return 2
    end
    # Backslashes stood for slashes and every % was doubled.
    set quoted (string replace -a '\\' / -- $quoted | string replace -a '%%' '%')
    string match -q '/*' -- $quoted; or set quoted ./$quoted
    printf '%s\n' $quoted
end

function zub --description 'Change directory to a directory named in part'
    set -l prev
    set -l user_go
    set -l no_go 0
    # Only an exact -G followed by a plain word names a go-script directory.
    for arg in $argv
        switch $arg
            case '-GN*'
                set no_go 1
            case '-*' '+*' '=*'
            case '*'
                test "$prev" = -G; and set user_go $arg
        end
        set prev $arg
    end
    if test $no_go = 1
        command zub $argv
        return $status
    end

    set -l tmp
    set -l go
    if test -n "$user_go"
        set go $user_go/zubgo.cmd
        # An option that ends the run before the -G is read writes no script there; an
        # old script left in place must not be followed.
        test -f $go; and printf '\n' >$go
    else
        set -l base /tmp
        # The program rewrites backslashes and would not find a relative name again.
        if set -q TMPDIR; and string match -q '/*' -- $TMPDIR
            and not string match -qr '\\\\' -- $TMPDIR
            set base $TMPDIR
        end
        set tmp (command mktemp -d (string replace -r '/$' '' -- $base)/zub.XXXXXXXX)
        or begin
            printf 'zub: cannot make a temporary directory\n' >&2
            return 1
        end
        set go $tmp/zubgo.cmd
    end

    # An interactive fish abandons a function whose child was interrupted, which would
    # leave the temporary directory behind; a small sh that handles the interrupt ends
    # normally with status 130 instead.
    if test -n "$tmp"
        command sh -c 'trap : INT; "$@"; exit $?' sh zub -G $tmp $argv
    else
        command sh -c 'trap : INT; "$@"; exit $?' sh zub $argv
    end
    set -l rc $status

    set -l target (__zub_read_go $go)
    switch $status
        case 0
            # fish's cd reports a failure with a trace of the calling functions.
            if test -d $target
                cd -- $target
            else
                printf 'zub: cannot change to %s\n' $target >&2
                false
            end
            or test $rc != 0; or set rc 1
        case 2
            printf 'zub: unexpected go script, directory not changed\n' >&2
    end
    test -n "$tmp"; and command rm -rf -- $tmp
    return $rc
end
