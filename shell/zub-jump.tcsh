# Sourced by the zub alias of tcsh, with the arguments in __zub_args, for the jumps its own
# line leaves out: a -G or -GN of the user's, a ZUB_GO_RAW or symlinks of the user's, a
# private directory gone. Runs the program (through the helper for an -G), enters the link
# it made, and leaves the program's status in __zub_rc and $status.
# A directory of this user's own, not a link, that only this user may enter: one that a
# cleaner removed and someone else made again under the same name is not.
if ( "$__zub_dir" == "" ) then
    set __zub_dir = "`/bin/sh $__zub_lib:q/zub-helper.sh private t $$`"
else if ( ! ( -d "$__zub_dir" && ! -l "$__zub_dir" && -o "$__zub_dir" && ! -P77 "$__zub_dir" ) ) then
    set __zub_dir = "`/bin/sh $__zub_lib:q/zub-helper.sh private t $$`"
endif
if ( "$__zub_dir" == "" ) then
    echo 'zub: cannot make a temporary directory' > /dev/stderr
    set __zub_rc = 1
else
    # The program makes the link itself (ZUB_GO_RAW=link): no helper, no link program. An
    # -G of the user's (rare) goes through the helper, which knows where the path lands.
    set __zub_fast = 1
    foreach __zub_word ( $__zub_args:q )
        switch ( $__zub_word:q )
        case -G:
        case -GN*:
            set __zub_fast = 0
            breaksw
        endsw
    end
    if ( ! $__zub_fast ) then
        /bin/sh $__zub_lib:q/zub-helper.sh jump $__zub_dir:q $__zub_args:q
        set __zub_rc = $status
    else
        if ( $?ZUB_GO_RAW ) then
            set __zub_raw = $ZUB_GO_RAW:q
        else
            unset __zub_raw
        endif
        setenv ZUB_GO_RAW link
        \zub -G $__zub_dir:q $__zub_args:q
        set __zub_rc = $status
        if ( $?__zub_raw ) then
            setenv ZUB_GO_RAW $__zub_raw:q
        else
            unsetenv ZUB_GO_RAW
        endif
    endif
    # Only the link of our own in our own directory.
    @ __zub_c = ( -l "$__zub_dir/zubgo.link" && -Lo "$__zub_dir/zubgo.link" && -d "$__zub_dir" && ! -l "$__zub_dir" && -o "$__zub_dir" )
    if ( $__zub_c ) then
        # Entered resolved, so the shell's directory is the real one, not the link.
        if ( -d $__zub_dir:q/zubgo.link && -x $__zub_dir:q/zubgo.link ) then
            if ( $?symlinks ) then
                set __zub_symlinks = $symlinks:q
            else
                unset __zub_symlinks
            endif
            set symlinks = chase
            # The program counts the visit itself; the directory hook, when there, must not.
            set __zub_jumping
            cd $__zub_dir:q/zubgo.link
            unset __zub_jumping
            if ( $?__zub_symlinks ) then
                set symlinks = $__zub_symlinks:q
            else
                unset symlinks
            endif
        else
            echo 'zub: cannot enter the directory' > /dev/stderr
            if ( $__zub_rc == 0 ) set __zub_rc = 1
        endif
    endif
endif
set status = $__zub_rc
