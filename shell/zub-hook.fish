# The directory hook of zub for fish (zub-shell-init fish --hook): each change of
# directory, by any means, is handed to the program, which counts one visit. Jumps made
# by zub are counted by the program itself; the function marks them.
function __zub_hook --on-variable PWD
    set -q __zub_jumping; and return
    ZUB_VISIT=$PWD command zub
end
