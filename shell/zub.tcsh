# zub for tcsh: the program cannot change the shell's directory itself. tcsh has no
# functions, so `zub` is an alias that keeps its words in a variable and sources
# zub-jump.tcsh; that runs the program through a small sh helper, which turns the path the
# program leaves into a symbolic link in this shell's private directory, and tcsh enters
# the link resolved. tcsh never holds the name, so every name is reached and none is
# evaluated. zub-shell-init sets __zub_lib, the directory of these scripts, before this.
# Enable with   eval "`zub-shell-init tcsh`"   in ~/.tcshrc.

# tcsh runs nothing when it exits: the helper removes the directories of ended shells.
set __zub_dir = "`/bin/sh $__zub_lib:q/zub-helper.sh private t $$`"
alias zub 'set __zub_args = (\!*); source $__zub_lib:q/zub-jump.tcsh'

complete zub \
    'c/--/(help verbose version)/' \
    'c/-/(a aa A b c d e ee E f g ga gc gd G GN h i j K k l L m M n N o od q r rmtree s S u v V w x xf z)/' \
    'c/+/(f i n S u)/' \
    'n/{-f,+f,-xf,-n,+n}/f/' \
    'n/{-A,-E,-S,+S,-G,-m,-M,-r,-rmtree,-x}/d/' \
    'n/*/n/'
