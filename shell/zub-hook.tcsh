# The directory hook of zub for tcsh (zub-shell-init tcsh --hook): the cwdcmd alias runs
# after each change of directory, by any means, and hands it to the program, which counts
# one visit. Jumps made by zub are counted by the program itself; the jump marks them.
# A cwdcmd the user had is kept and run after ours, every time, as its text would run;
# it is taken once, so that reading this file again never makes ours call itself.
if ( ! $?__zub_user_cwdcmd ) set __zub_user_cwdcmd = "`alias cwdcmd`"
alias cwdcmd 'if ( ! $?__zub_jumping ) env ZUB_VISIT=$cwd:q zub; if ( "$__zub_user_cwdcmd" != "" ) eval $__zub_user_cwdcmd:q'
