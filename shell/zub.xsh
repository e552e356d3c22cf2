# zub for xonsh: the program cannot change the shell's directory itself, so this alias
# runs it with this shell's private go-script directory and then changes directory to the
# path the program left there. The program writes that path as raw bytes when ZUB_GO_RAW=1;
# it is read as data and never run (bytes that are no character become the same bytes
# again when the path is used), so every name reaches `cd` unexpanded.
# Enable with   execx($(zub-shell-init xonsh))   in ~/.xonshrc.
import os as _zub_os
import shutil as _zub_shutil
import stat as _zub_stat
import subprocess as _zub_subprocess
import tempfile as _zub_tempfile

from xonsh.completers.completer import add_one_completer as _zub_add_completer
from xonsh.completers.tools import contextual_command_completer_for as _zub_completer_for
from xonsh.dirstack import cd as _zub_cd
from xonsh.tools import unthreadable as _zub_unthreadable


def _zub_private(path):
    """Whether path is a directory of this user's own, not a link, that only this user may
    enter (0700): nobody else can have put anything into it. One that a cleaner removed and
    someone else made again under the same name is not."""
    try:
        st = _zub_os.lstat(path)
    except (OSError, ValueError):
        return False
    return (_zub_stat.S_ISDIR(st.st_mode) and st.st_uid == _zub_os.geteuid()
            and _zub_stat.S_IMODE(st.st_mode) == 0o700)


def _zub_own_file(path):
    """Whether path is a regular file of this user's own, not a link; None when nothing is
    there."""
    try:
        st = _zub_os.lstat(path)
    except FileNotFoundError:
        return None
    except OSError:
        return False
    return _zub_stat.S_ISREG(st.st_mode) and st.st_uid == _zub_os.geteuid()


def _zub_mkdir():
    """Makes the private directory (0700) that every jump of this shell reuses, named for
    the shell's PID. Those of this user's xonsh shells that ended without their exit event
    (a kill) are removed first."""
    base = __xonsh__.env.get("XDG_RUNTIME_DIR", "")
    if not (base and _zub_os.path.isdir(base) and _zub_os.access(base, _zub_os.W_OK)):
        base = __xonsh__.env.get("TMPDIR", "") or "/tmp"
    # The program rewrites backslashes and would not find a relative name again.
    if not base.startswith("/") or "\\" in base:
        base = "/tmp"
    try:
        names = _zub_os.listdir(base)
    except OSError:
        names = []
    for name in names:
        pid = name[5:].split(".")[0]
        if not (name.startswith("zub.x") and pid.isdigit()):
            continue
        old = _zub_os.path.join(base, name)
        try:
            st = _zub_os.lstat(old)
            if not _zub_stat.S_ISDIR(st.st_mode) or st.st_uid != _zub_os.geteuid():
                continue
            # One named for this shell's own PID was left by the shell that exec'd this one.
            if int(pid) == _zub_os.getpid():
                raise ProcessLookupError
            _zub_os.kill(int(pid), 0)
        except ProcessLookupError:
            _zub_shutil.rmtree(old, ignore_errors=True)
        except OSError:
            pass
    try:
        return _zub_tempfile.mkdtemp(prefix="zub.x%d." % _zub_os.getpid(), dir=base)
    except OSError:
        return ""


_zub_dir = _zub_mkdir()
_zub_jumping = False


@events.on_exit
def _zub_quit(**kwargs):
    if _zub_dir and _zub_private(_zub_dir):
        _zub_shutil.rmtree(_zub_dir, ignore_errors=True)


@_zub_unthreadable
def _zub(args, stdin=None):
    global _zub_dir, _zub_jumping
    prev, user_go, no_go = "", "", False
    # Only an exact -G followed by a plain word names a go-script directory.
    for arg in args:
        if arg.startswith("-GN"):
            no_go = True
        elif arg[:1] not in ("-", "+", "=") and prev == "-G":
            user_go = arg
        prev = arg
    # A copy: detype() hands out the dict it keeps for every later command.
    env = dict(__xonsh__.env.detype())
    if no_go:
        return _zub_subprocess.run(["zub"] + list(args), env=env).returncode

    # Only a path this run wrote is followed: an option that ends the run before the -G is
    # read writes none, and a file that others could have put there is never read.
    env["ZUB_GO_RAW"] = "1"
    if user_go:
        side = user_go + "/zubgo.path"
        # Removed, not emptied: where others may write, it could be a link by now.
        try:
            _zub_os.unlink(side)
        except OSError:
            pass
        argv = ["zub"] + list(args)
    else:
        # Anything but our own file in our own directory: a new directory.
        if not _zub_dir or not _zub_private(_zub_dir) or _zub_own_file(
                _zub_dir + "/zubgo.path") is False:
            _zub_dir = _zub_mkdir()
            if not _zub_dir:
                print("zub: cannot make a temporary directory", file=_zub_os.sys.stderr)
                return 1
        side = _zub_dir + "/zubgo.path"
        fd = _zub_os.open(side, _zub_os.O_WRONLY | _zub_os.O_CREAT | _zub_os.O_TRUNC
                          | _zub_os.O_NOFOLLOW, 0o600)
        _zub_os.close(fd)
        argv = ["zub", "-G", _zub_dir] + list(args)
    rc = _zub_subprocess.run(argv, env=env).returncode

    if not user_go and not _zub_private(_zub_dir):
        return rc
    # Opened without following a link, and read only when it is our own regular file.
    try:
        fd = _zub_os.open(side, _zub_os.O_RDONLY | _zub_os.O_NOFOLLOW | _zub_os.O_NONBLOCK)
    except OSError:
        return rc
    with open(fd, "rb") as f:
        st = _zub_os.fstat(fd)
        if not _zub_stat.S_ISREG(st.st_mode) or st.st_uid != _zub_os.geteuid():
            return rc
        data = f.read()
    # The path ends at its NUL; a file without one was not written by the program.
    if data.endswith(b"\0"):
        target = _zub_os.fsdecode(data[:-1])
        if not target.startswith("/"):
            target = "./" + target
        # The program counts the visit itself; the directory hook, when there, must not.
        _zub_jumping = True
        try:
            out, err, status = _zub_cd([target])
        finally:
            _zub_jumping = False
        if status:
            print("zub: " + err, end="", file=_zub_os.sys.stderr)
            return rc or 1
    elif data:
        print("zub: unexpected go path file, directory not changed", file=_zub_os.sys.stderr)
        return rc or 1
    return rc


aliases["zub"] = _zub

_zub_options = (
    "-a -aa -A -b -c -d -e -ee -E -f +f -g -ga -gc -gd -G -GN -h --help -i +i -j -K -k -l -L "
    "-m -M -n +n -N -o -od -p -q -r -rmtree -s -S +S -u +u -v --verbose -V --version -w -x -xf "
    "-z - + ="
).split()


@_zub_completer_for("zub")
def _zub_complete(context):
    """Options, and a fragment to the directories the program matches (dump mode, no
    directory change); file and directory names after options take xonsh's own."""
    word = context.prefix
    before = context.args[context.arg_index - 1].value if context.arg_index > 0 else ""
    if before in ("-f", "+f", "-xf", "-n", "+n", "-A", "-E", "-S", "+S", "-G", "-m", "-M",
                  "-r", "-rmtree", "-x", "-d", "-l", "-u", "+u", "-z"):
        return None
    if word[:1] in ("-", "+", "="):
        return {o for o in _zub_options if o.startswith(word)}
    # Without a tree file the program would first scan the whole home directory. It lies
    # where the program keeps it: ZUBHOME, else the data directory when there is one.
    home = __xonsh__.env.get("ZUBHOME", None)
    if home is None:
        base = __xonsh__.env.get("XDG_DATA_HOME", "")
        if not base.startswith("/"):
            base = __xonsh__.env.get("HOME", "") + "/.local/share"
        home = base + "/zub"
        if not _zub_os.path.isdir(home):
            home = __xonsh__.env.get("HOME", "")
    if not word or not _zub_os.path.isfile(home + "/treedata.zub"):
        return None
    found = _zub_subprocess.run(["zub", "-od", "-GN", word], env=__xonsh__.env.detype(),
                                stdin=_zub_subprocess.DEVNULL, capture_output=True)
    return set(_zub_os.fsdecode(found.stdout).splitlines())


_zub_add_completer("zub", _zub_complete, "start")
