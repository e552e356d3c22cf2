# shellcheck shell=sh
# The directory hook of zub for the POSIX shells (zub-shell-init sh --hook): yash runs
# $YASH_AFTER_CD after each change of directory, which is handed to the program to count
# one visit. The others have no such hook, and a prompt cannot run a command in the shell
# itself without a subshell at every prompt: there is no hook there. Jumps made by zub are
# counted by the program itself; the function marks them.
__zub_hook() {
    if [ -z "${__zub_jumping:-}" ]; then ZUB_VISIT="$PWD" command zub; fi
    return 0
}
if [ -n "${YASH_VERSION:-}" ]; then
    # yash's own array syntax, read only by yash.
    eval 'YASH_AFTER_CD=("${YASH_AFTER_CD[@]}" __zub_hook)'
fi
