# The directory hook of zub for xonsh (zub-shell-init xonsh --hook): each change of
# directory, by any means, is handed to the program, which counts one visit. Jumps made
# by zub are counted by the program itself; the alias marks them.
@events.on_chdir
def _zub_hook(olddir, newdir, **kwargs):
    if not _zub_jumping:
        env = dict(__xonsh__.env.detype())
        env["ZUB_VISIT"] = __xonsh__.env["PWD"]
        _zub_subprocess.run(["zub"], env=env)
