# The directory hook of zub for zsh (zub-shell-init zsh --hook): each change of directory,
# by any means, is handed to the program, which counts one visit. Jumps made by zub are
# counted by the program itself; the function marks them.
__zub_hook() {
    (( ${__zub_jumping:-0} )) && return 0
    ZUB_VISIT=$PWD command zub
    return 0
}
add-zsh-hook chpwd __zub_hook
