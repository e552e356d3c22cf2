# zub for fish: the program cannot change the shell's directory itself, so this function
# runs it with this shell's private go-script directory and then changes directory to the
# path the program left there. The program writes that path as raw bytes when ZUB_GO_RAW=1;
# it is read as data and never run, so every name reaches `cd` unexpanded.
# Enable with   zub-shell-init fish | source   in ~/.config/fish/config.fish.

# Whether $argv[1] is a directory of this user's own and not a link: nobody else can have
# put anything into the one mktemp made (0700). One that a cleaner removed and someone
# else made again under the same name is not.
function __zub_private
    test -d "$argv[1]"; and not test -L "$argv[1]"; and test -O "$argv[1]"
end

# Whether $argv[1] is a regular file of this user's own, not a link.
function __zub_own_file
    test -f "$argv[1]"; and not test -L "$argv[1]"; and test -O "$argv[1]"
end

# Makes the private directory (0700) that every jump of this shell reuses, named for the
# shell's PID. Those of this user's fish shells that ended without fish_exit (exec, a
# kill) are removed first.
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
    set base (string replace -r '/$' '' -- $base)
    for old in $base/zub.f*.*
        __zub_private $old; or continue
        set -l pid (string match -r '^zub\.f([0-9]+)\.' -- (string replace -r '.*/' '' -- $old))
        set -q pid[2]; or continue
        # One named for this shell's own PID was left by the shell that exec'd this one.
        if test $pid[2] = $fish_pid; or not kill -0 $pid[2] 2>/dev/null
            command rm -rf -- $old
        end
    end
    set -g __zub_dir (command mktemp -d $base/zub.f$fish_pid.XXXXXXXX)
    or begin
        set -g __zub_dir
        return 1
    end
end

# Removes the private directory when the shell ends.
function __zub_quit --on-event fish_exit
    test -n "$__zub_dir"; and __zub_private $__zub_dir; and command rm -rf -- $__zub_dir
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

    # Only a path this run wrote is followed: an option that ends the run before the -G is
    # read writes none, and a file that others could have put there is never read.
    set -l side
    set -l rc 0
    if test -n "$user_go"
        set side $user_go/zubgo.path
        # Removed, not emptied: where others may write, it could be a link by now.
        if test -e $side; or test -L $side
            command rm -f -- $side 2>/dev/null
        end
        ZUB_GO_RAW=1 command zub $argv
        set rc $status
    else
        # Anything but our own file in our own directory: a new directory.
        set side $__zub_dir/zubgo.path
        set -l fresh 0
        if test -z "$__zub_dir"; or not __zub_private $__zub_dir
            set fresh 1
        else if test -e $side; or test -L $side
            __zub_own_file $side; or set fresh 1
        end
        if test $fresh = 1
            __zub_mkdir
            or begin
                printf 'zub: cannot make a temporary directory\n' >&2
                return 1
            end
        end
        set side $__zub_dir/zubgo.path
        true >$side
        ZUB_GO_RAW=1 command zub -G $__zub_dir $argv
        set rc $status
        __zub_private $__zub_dir; or return $rc
    end

    __zub_own_file $side; or return $rc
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
