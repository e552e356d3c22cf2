# The directory hook of zub for tcsh (zub-shell-init tcsh --hook): the cwdcmd alias runs
# after each change of directory, by any means, and hands it to the program, which counts
# one visit. Jumps made by zub are counted by the program itself; the jump marks them.
alias cwdcmd 'if ( ! $?__zub_jumping ) env ZUB_VISIT=$cwd:q zub'
