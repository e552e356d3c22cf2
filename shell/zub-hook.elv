# The directory hook of zub for elvish (zub-shell-init elvish --hook): each change of
# directory, by any means, is handed to the program, which counts one visit. Jumps made
# by zub are counted by the program itself; the function marks them.
set after-chdir = [$@after-chdir {|_|
    if (not $__zub_jumping) {
        tmp E:ZUB_VISIT = $pwd
        try { e:zub } catch { }
    }
}]
