# zub for fish: the program cannot change the shell's directory itself, so this function
# runs it with this shell's private go-script directory and then changes directory to the
# path the program left there. The program writes that path as raw bytes when ZUB_GO_RAW=1;
# it is read as data and never run, so every name reaches `cd` unexpanded.
# Enable with   zub-shell-init fish | source   in ~/.config/fish/config.fish.

# Makes the private directory (0700) that every jump of this shell reuses.
function __zub_mkdir
    set -l base /tmp
    if set -q XDG_RUNTIME_DIR; and test -d "$XDG_RUNTIME_DIR" -a -w "$XDG_RUNTIME_DIR"
        set base $XDG_RUNTIME_DIR
    else if set -q TMPDIR; and test -n "$TMPDIR"
        set base $TMPDIR
    end
    # The program rewrites backslashes and would not find a relative name again.
    if not string match -q '/*' -- $base; or string match -q '*\\\\*' -- $base
        set base /tmp
    end
    set -g __zub_dir (command mktemp -d (string replace -r '/$' '' -- $base)/zub.XXXXXXXX)
    or begin
        set -g __zub_dir
        return 1
    end
end

# Removes the private directory when the shell ends.
function __zub_quit --on-event fish_exit
    test -n "$__zub_dir"; and command rm -rf -- $__zub_dir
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

    # An option that ends the run before the -G is read writes no path; an old one left
    # in place must not be followed.
    set -l side
    if test -n "$user_go"
        set side $user_go/zubgo.path
        test -f $side; and not test -L $side; and true >$side
        ZUB_GO_RAW=1 command zub $argv
    else
        if test -z "$__zub_dir"; or not test -d $__zub_dir
            __zub_mkdir
            or begin
                printf 'zub: cannot make a temporary directory\n' >&2
                return 1
            end
        end
        set side $__zub_dir/zubgo.path
        true >$side
        ZUB_GO_RAW=1 command zub -G $__zub_dir $argv
    end
    set -l rc $status

    test -f $side; or return $rc
    # The path ends at its NUL; a file without one was not written by the program.
    set -l target
    if read -z target <$side
        string match -q '/*' -- $target; or set target ./$target
        # fish's cd reports a failure with a trace of the calling functions.
        if test -d $target
            # The program counts the visit itself; the directory hook, when there, must not.
            set -g __zub_jumping 1
            cd -- $target
            set -l cd_rc $status
            set -e __zub_jumping
            test $cd_rc = 0
        else
            printf 'zub: cannot change to %s\n' $target >&2
            false
        end
        or test $rc != 0; or set rc 1
    else if test -n "$target"
        printf 'zub: unexpected go path file, directory not changed\n' >&2
        test $rc != 0; or set rc 1
    end
    return $rc
end

# The private directory is made now and goes when the shell exits.
__zub_mkdir
