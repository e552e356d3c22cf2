# shellcheck shell=bash
# The prompt hook of zub for bash (zub-shell-init bash --hook): each prompt compares the
# shell's directory with the last one recorded and, only when it changed by any means,
# hands it to the program, which counts one visit. Jumps made by zub are counted by the
# program itself and marked recorded by the function. The command runs first in
# PROMPT_COMMAND, keeping $? for what the user had there.
__zub_visited=$PWD
__zub_hook() {
    local rc=$?
    if [ "$PWD" != "${__zub_visited-}" ]; then
        __zub_visited=$PWD
        __zub_rehash
        ZUB_VISIT="$PWD" command zub
    fi
    return "$rc"
}
case ${PROMPT_COMMAND-} in
*__zub_hook*) ;;
*) PROMPT_COMMAND="__zub_hook${PROMPT_COMMAND:+
$PROMPT_COMMAND}" ;;
esac
