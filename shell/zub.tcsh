# zub for tcsh: the program cannot change the shell's directory itself. tcsh has no
# functions, so `zub` is an alias that keeps its words in a variable, runs the program with
# ZUB_GO_RAW=link, which makes the target a symbolic link in this shell's private
# directory, and enters the link resolved. tcsh never holds the name, so every name is
# reached and none is evaluated. zub-shell-init sets __zub_lib, the directory of these
# scripts, before this.
# Enable with   eval "`zub-shell-init tcsh`"   in ~/.tcshrc.

# tcsh runs nothing when it exits: the helper removes the directories of ended shells.
set __zub_dir = "`/bin/sh $__zub_lib:q/zub-helper.sh private t $$`"
# A jump is all in the alias, one line of single-line ifs: tcsh reads a sourced file anew
# at every use, which took half as long as the program's own run. The rare cases (a
# ZUB_GO_RAW or symlinks of the user's, a -G or -GN among the words, no private directory
# of this user's own that only this user may enter, and not a link)
# source zub-jump.tcsh, which does the whole jump; __zub_s marks them. __zub_c is 0 when
# the program left no link, 1 for a link that cannot be entered, 2 for one that can. No
# redirection may follow such an if: tcsh opens it even when the condition is false.
alias zub 'set __zub_args = (\!*); @ __zub_s = ( $?ZUB_GO_RAW || $?symlinks || "$__zub_args:q" =~ *-G* || \! -d "$__zub_dir" || -l "$__zub_dir" || \! -o "$__zub_dir" || -P77 "$__zub_dir" ); if ( $__zub_s ) source $__zub_lib:q/zub-jump.tcsh; if ( \! $__zub_s ) setenv ZUB_GO_RAW link; if ( \! $__zub_s ) \zub -G $__zub_dir:q $__zub_args:q; if ( \! $__zub_s ) set __zub_rc = $status; if ( \! $__zub_s ) unsetenv ZUB_GO_RAW; @ __zub_c = ( \! $__zub_s && -l "$__zub_dir/zubgo.link" && -Lo "$__zub_dir/zubgo.link" && \! -l "$__zub_dir" && -o "$__zub_dir" ) + ( \! $__zub_s && -d "$__zub_dir/zubgo.link" && -x "$__zub_dir/zubgo.link" ); if ( $__zub_c == 1 ) /bin/sh -c "echo zub: cannot enter the directory >&2"; if ( $__zub_c == 2 ) set symlinks = chase __zub_jumping; if ( $__zub_c == 2 ) cd $__zub_dir:q/zubgo.link; if ( $__zub_c == 2 ) unset __zub_jumping symlinks; @ status = $__zub_rc + ( $__zub_c == 1 && $__zub_rc == 0 )'

complete zub \
    'c/--/(help verbose version)/' \
    'c/-/(a aa A b c d e ee E f g ga gc gd G GN h i j K k l L m M n N o od p q r rmtree s S u v V w x xf z)/' \
    'c/+/(f i n S u)/' \
    'n/{-f,+f,-xf,-n,+n}/f/' \
    'n/{-A,-E,-S,+S,-G,-m,-M,-r,-rmtree,-x}/d/' \
    'n/*/n/'
