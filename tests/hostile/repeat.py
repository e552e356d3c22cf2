#!/usr/bin/env python3
"""Repeats the attacks and crashes that the safe-file layer and the shell integrations must
withstand, as root acting as two ordinary users (a victim and an attacker), with the kernel's
protection of sticky directories (fs.protected_symlinks, fs.protected_regular) off and on
where it can be set. CTest runs one round of each in its own tests; this runs many and
counts, which takes a few minutes:

    sudo tests/hostile/repeat.py --zub build/src/zub [--source .] [--scans 60] [--kills 100]

  planted   a regular zubgo.path (the attacker's path) or a link to the victim's file in a
            sticky directory open to all, and `zub -G THAT_DIR uniq` in every shell
  replaced  the shell's private directory removed while the shell runs (a temp cleaner)
            and made again by the attacker, open to all, with a link to the victim's file
            and a path file of the attacker's, then a jump in every shell
  scan      `zub -S` with 15 threads of a tree holding a directory of the attacker's that
            is swapped with a link to the victim's private directory all the while
  kill      kill -9 at a random moment of `zub -A`, in a home whose directory is writable
            and in one whose directory is not (the addition written in place)
  visits    a visits file that is a link to the victim's own file elsewhere, and one that
            is a link to the attacker's file, each given a visit

Each line of the report says how many rounds went wrong out of how many; the exit status
is 1 when any did. --zub can name an old binary (with --source the tree it came from) to
see the faults themselves."""
import argparse
import ctypes
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

VICTIM, ATTACKER = 65533, 65534
SYSCTLS = ["/proc/sys/fs/protected_symlinks", "/proc/sys/fs/protected_regular"]
# name, program and options before -c, zub-shell-init argument, dialect
SHELLS = [
    ("bash", ["bash", "--norc"], "bash", "posix"),
    ("zsh", ["zsh", "-f"], "zsh", "posix"),
    ("fish", ["fish", "--no-config"], "fish", "fish"),
    ("dash", ["dash"], "sh", "posix"),
    ("busybox", ["busybox", "sh"], "sh", "posix"),
    ("mksh", ["mksh"], "sh", "posix"),
    ("ksh93", ["ksh93"], "sh", "posix"),
    ("yash", ["yash"], "sh", "posix"),
    ("tcsh", ["tcsh", "-f"], "tcsh", "tcsh"),
    ("elvish", ["elvish", "-norc"], "elvish", "elvish"),
    ("xonsh", ["xonsh", "--no-rc"], "xonsh", "xonsh"),
]


def as_user(uid):
    return ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups"]


def chown_tree(path, uid):
    subprocess.run(["chown", "-R", "%d:%d" % (uid, uid), path], check=True)


def sticky_settings():
    """The values to try: off and on where they can be set, else what is in force."""
    try:
        saved = [open(p).read() for p in SYSCTLS]
        for p, v in zip(SYSCTLS, saved):
            open(p, "w").write(v)
        return ["0", "1"], saved
    except OSError:
        return [None], None


def put_sticky(value, saved=None):
    if value is None:
        return
    for i, p in enumerate(SYSCTLS):
        open(p, "w").write(saved[i] if saved else value + "\n")


class World:
    """A directory tree for one run: the victim's home, a temporary directory open to all
    (as /tmp), a sticky directory open to all, the attacker's directory."""

    def __init__(self, zub, source):
        self.root = tempfile.mkdtemp(prefix="zubhostile.")
        os.chmod(self.root, 0o755)
        self.home = self.root + "/victim"
        self.data = self.home + "/d"
        self.theirs = self.root + "/theirs"
        self.tmp = self.root + "/tmp"
        self.shared = self.root + "/shared"
        self.bin = self.root + "/bin"
        for d in (self.home, self.data + "/uniq", self.data + "/other", self.theirs, self.bin):
            os.makedirs(d, exist_ok=True)
        for d in (self.tmp, self.shared):
            os.makedirs(d)
            os.chmod(d, 0o1777)
        os.symlink(os.path.abspath(zub), self.bin + "/zub")
        # Held up by the shell until the driver has done what happens meanwhile.
        with open(self.bin + "/zubwait", "w") as f:
            f.write('#!/bin/sh\n: >"%s/ready"\nwhile [ ! -e "%s/go" ]; do sleep 0.02; done\n'
                    % (self.tmp, self.tmp))
        os.chmod(self.bin + "/zubwait", 0o755)
        with open(self.home + "/treedata.zub", "w") as f:
            f.write(self.data + "/uniq\n" + self.data + "/other\n")
        # A file the victim cares about, holding what a path file of the attacker's would.
        self.pointing = self.theirs + "\0"
        self.precious = self.home + "/precious"
        chown_tree(self.home, VICTIM)
        chown_tree(self.theirs, ATTACKER)
        self.put_precious()
        self.env = {
            "HOME": self.home,
            "PATH": self.bin + ":" + os.path.abspath(source) + "/shell:/usr/bin:/bin",
            "TMPDIR": self.tmp,
            "LC_ALL": "C.UTF-8",
            "TERM": "dumb",
            "G": self.shared,
        }

    def put_precious(self):
        with open(self.precious, "w") as f:
            f.write(self.pointing)
        os.chown(self.precious, VICTIM, VICTIM)

    def precious_intact(self):
        return open(self.precious).read() == self.pointing

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def prelude(dialect, init):
    """Shell code enabling the integration and defining `report`, which prints the status and
    the directory; elvish and xonsh keep the program's status in $st, $ST."""
    if dialect == "fish":
        return ("zub-shell-init %s | source\n"
                "function report; printf 'rc=%%s pwd=%%s\\n' $argv[1] $PWD; end\n" % init)
    if dialect == "tcsh":
        return ("eval \"`zub-shell-init %s`\"\n"
                "alias report 'printf \"rc=%%s pwd=%%s\\n\" \\!:1 $cwd:q'\n" % init)
    if dialect == "elvish":
        return ("var st = 0\nvar __zub_real~ = $zub~\n"
                "fn zub {|@a| try { __zub_real $@a; set st = 0 } catch e {\n"
                "  echo (to-string $e[reason]) >&2\n"
                "  if (has-key $e[reason] exit-status) { set st = $e[reason][exit-status] "
                "} else { set st = 1 } } }\n"
                "fn report {|rc| printf \"rc=%s pwd=%s\\n\" $rc $pwd }\n")
    if dialect == "xonsh":
        return ("execx($(zub-shell-init %s))\n"
                "from xonsh.tools import unthreadable\n"
                "_real = aliases['zub']\n"
                "@unthreadable\n"
                "def _wrap(args, stdin=None):\n"
                "    rc = _real(args)\n"
                "    $ST = str(rc)\n"
                "    return rc\n"
                "aliases['zub'] = _wrap\n"
                "aliases['report'] = lambda args: print('rc=' + args[0] + ' pwd=' + $PWD)\n"
                % init)
    return ("eval \"$(zub-shell-init %s)\"\n"
            "report() { printf 'rc=%%s pwd=%%s\\n' \"$1\" \"$PWD\"; }\n" % init)


def run_shell(world, shell, body, background=False):
    name, argv, init, dialect = shell
    status = {"fish": "$status", "tcsh": "$status", "elvish": "$st", "xonsh": "$ST"}.get(
        dialect, "$?")
    body = body.replace("$ST", status)
    if dialect == "elvish":
        body = body.replace('"$G"', "$E:G")
    env = dict(world.env)
    cmd = as_user(VICTIM) + argv + ["-c"]
    if dialect == "elvish":
        env["ZUBHOSTILE_BODY"] = prelude(dialect, init) + body + "\n"
        cmd.append("eval (zub-shell-init elvish | slurp)\"\\n\"$E:ZUBHOSTILE_BODY")
    else:
        cmd.append(prelude(dialect, init) + body + "\n")
    p = subprocess.Popen(cmd, env=env, cwd=world.home, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if background:
        return p
    out, err = p.communicate(timeout=60)
    return out.decode(errors="replace"), err.decode(errors="replace"), p.returncode


def reports(out):
    return [line for line in out.splitlines() if line.startswith("rc=")]


def attacker(command):
    return subprocess.run(as_user(ATTACKER) + ["/bin/sh", "-c", command]).returncode


class Tally:
    """The report: each line printed when its rounds are over, with the first few that
    went wrong, and the lines again at the end."""

    def __init__(self):
        self.lines = []
        self.failed = False

    def add(self, what, bad, total, notes):
        self.lines.append("%-62s %4d of %4d went wrong" % (what, bad, total))
        print(self.lines[-1], flush=True)
        for n in notes[:5]:
            print("    " + n, flush=True)
        self.failed = self.failed or bad > 0


def planted(world, shells, settings, saved, rounds, tally):
    side = world.shared + "/zubgo.path"
    plants = {
        "a path file of theirs": "printf '%%s\\0' '%s' >'%s'; chmod 644 '%s'" % (
            world.theirs, side, side),
        "a link to the victim's file": "ln -s '%s' '%s'" % (world.precious, side),
    }
    for shell in shells:
        bad, total, notes = 0, 0, []
        for value in settings:
            put_sticky(value)
            for what, plant in plants.items():
                for _ in range(rounds):
                    total += 1
                    world.put_precious()
                    if os.path.lexists(side):
                        os.unlink(side)
                    attacker(plant)
                    out, err, _rc = run_shell(world, shell, 'zub -G "$G" uniq; report $ST')
                    rep = reports(out)
                    wrong = []
                    if rep != ["rc=1 pwd=" + world.home]:
                        wrong.append("ended %s" % rep)
                    if "zubgo.path" not in err:
                        wrong.append("no message naming zubgo.path")
                    if not world.precious_intact():
                        wrong.append("the victim's file changed")
                    if wrong:
                        bad += 1
                        notes.append("sysctl %s, %s: %s; stderr %r" % (
                            value, what, ", ".join(wrong), err.strip()[:160]))
            put_sticky(value, saved)
        tally.add("planted zubgo.path, -G shared dir, %s" % shell[0], bad, total, notes)


def replaced(world, shells, settings, saved, rounds, tally):
    # Run by the attacker with the temporary directory, the victim's file, the attacker's
    # directory and the names the cleaner removed.
    head = 'base=$1 p=$2 t=$3; shift 3; for n; do d=$base/$n; mkdir -m 777 "$d" && '
    swap = head + 'ln -s "$p" "$d/zubgo.path" && ln -s "$t" "$d/zubgo.link"; done'
    swap_file = head + ('printf \'%s\\0\' "$t" >"$d/zubgo.path" && chmod 444 "$d/zubgo.path" '
                        '&& ln -s "$t" "$d/zubgo.link"; done')
    for shell in shells:
        bad, total, notes = 0, 0, []
        for value in settings:
            put_sticky(value)
            for what, plant in (("links", swap), ("a read-only path file", swap_file)):
                for _ in range(rounds):
                    total += 1
                    world.put_precious()
                    for name in os.listdir(world.tmp):
                        p = world.tmp + "/" + name
                        shutil.rmtree(p) if os.path.isdir(p) and not os.path.islink(p) \
                            else os.unlink(p)
                    p = run_shell(world, shell,
                                  "zub uniq; report $ST\nzubwait\nzub other; report $ST",
                                  background=True)
                    deadline = time.time() + 30
                    while not os.path.exists(world.tmp + "/ready") and time.time() < deadline \
                            and p.poll() is None:
                        time.sleep(0.01)
                    os.unlink(world.tmp + "/ready") if os.path.exists(world.tmp + "/ready") \
                        else None
                    # The cleaner (root) removes the shell's directory; the attacker makes
                    # one of the same name.
                    dirs = [n for n in os.listdir(world.tmp) if n.startswith("zub.")]
                    for n in dirs:
                        shutil.rmtree(world.tmp + "/" + n)
                    subprocess.run(as_user(ATTACKER) + ["/bin/sh", "-c", plant, "sh",
                                                        world.tmp, world.precious,
                                                        world.theirs] + dirs)
                    open(world.tmp + "/go", "w").close()
                    out, err = p.communicate(timeout=60)
                    os.unlink(world.tmp + "/go")
                    out, err = out.decode(errors="replace"), err.decode(errors="replace")
                    rep = reports(out)
                    wrong = []
                    want = ["rc=0 pwd=" + world.data + "/uniq", "rc=0 pwd=" + world.data + "/other"]
                    if rep != want:
                        wrong.append("ended %s" % rep)
                    if not world.precious_intact():
                        wrong.append("the victim's file changed")
                    if not dirs:
                        wrong.append("no private directory seen")
                    if wrong:
                        bad += 1
                        notes.append("sysctl %s, %s: %s; stderr %r" % (
                            value, what, ", ".join(wrong), err.strip()[:160]))
            put_sticky(value, saved)
        tally.add("private directory replaced, %s" % shell[0], bad, total, notes)


def scan(world, settings, saved, scans, tally):
    """The attacker's directory A (in a directory of theirs) inside the scanned tree is
    swapped, without a pause, with a link to the victim's private directory whose names are
    the same plus secret ones."""
    tree = world.root + "/scanned"
    secret = world.home + "/vdata"
    places = [tree + "/top/att"]
    deep = tree + "/deep"
    for i in range(40):
        deep += "/%d" % i
    places.append(deep + "/att")
    for i in range(12):
        for j in range(12):
            os.makedirs("%s/w%d/v%d/u" % (tree, i, j))
    for place in places:
        for i in range(8):
            for j in range(8):
                os.makedirs("%s/A/pub%d/pub%d-%d" % (place, i, i, j))
        os.symlink(secret, place + "/B")
    for i in range(8):
        for j in range(8):
            os.makedirs("%s/pub%d/secret%d-%d" % (secret, i, i, j))
    chown_tree(tree, VICTIM)
    for place in places:
        chown_tree(place, ATTACKER)
    chown_tree(secret, VICTIM)
    os.chmod(secret, 0o700)
    swapper = subprocess.Popen(as_user(ATTACKER) + [sys.executable, "-c", """
import ctypes, sys
libc = ctypes.CDLL(None, use_errno=True)
places = [p.encode() for p in sys.argv[1:]]
while True:
    for p in places:
        libc.renameat2(-100, p + b"/A", -100, p + b"/B", 2)
""", *places])
    try:
        bad, total, notes = 0, 0, []
        env = dict(world.env, ZUBSCANTHREADS="15")
        for value in settings:
            put_sticky(value)
            for n in range(scans):
                total += 1
                r = subprocess.run(as_user(VICTIM) + [world.bin + "/zub", "-S", tree], env=env,
                                   cwd=world.home, capture_output=True)
                lines = open(world.home + "/treedata.zub", "rb").read().split(b"\n")
                leaked = [x for x in lines if b"secret" in x or x.startswith(secret.encode())]
                if leaked or r.returncode != 0:
                    bad += 1
                    notes.append("sysctl %s, scan %d: status %d, %d lines from behind the "
                                 "link, first %r" % (value, n, r.returncode, len(leaked),
                                                     leaked[0][-60:] if leaked else b""))
            put_sticky(value, saved)
        tally.add("-S with 15 threads, a directory swapped with a link", bad, total, notes)
    finally:
        swapper.kill()
        swapper.wait()
        with open(world.home + "/treedata.zub", "w") as f:
            f.write(world.data + "/uniq\n" + world.data + "/other\n")
        os.chown(world.home + "/treedata.zub", VICTIM, VICTIM)


def kill(world, kills, tally):
    disk = world.root + "/disk"
    for i in range(40):
        for j in range(60):
            os.makedirs("%s/directory-%d/below-%d" % (disk, i, j))
    chown_tree(disk, VICTIM)
    old = b"/kept/one\n/kept/two\n"
    for place in ("writable", "not writable"):
        home = world.root + "/killed-" + place.replace(" ", "-")
        os.makedirs(home)
        tree = home + "/treedata.zub"
        env = dict(world.env, HOME=home)
        argv = as_user(VICTIM) + [world.bin + "/zub", "-GN", "-A", disk]

        def reset():
            os.chmod(home, 0o755)
            with open(tree, "wb") as f:
                f.write(old)
            chown_tree(home, VICTIM)
            if place == "not writable":
                os.chmod(home, 0o555)

        reset()
        started = time.monotonic()
        subprocess.run(argv, env=env, cwd=home, capture_output=True, check=True)
        full = time.monotonic() - started
        whole = open(tree, "rb").read()
        bad, total, killed, notes = 0, 0, 0, []
        for n in range(kills):
            total += 1
            reset()
            p = subprocess.Popen(argv, env=env, cwd=home, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            time.sleep(random.uniform(0, full * 1.2))
            p.send_signal(signal.SIGKILL)
            p.wait()
            killed += p.returncode == -signal.SIGKILL
            now = open(tree, "rb").read()
            # Renamed into place: all or nothing. Written in place: whole lines only.
            fits = now in (old, whole) or (place == "not writable" and whole.startswith(now)
                                           and now.startswith(old) and now.endswith(b"\n"))
            if not fits:
                bad += 1
                notes.append("trial %d: %d bytes (old %d, whole %d), ending %r" % (
                    n, len(now), len(old), len(whole), now[-30:]))
        # What the killed runs left beside the file goes with the next run that locks it.
        os.chmod(home, 0o755)
        subprocess.run(argv, env=env, cwd=home, capture_output=True)
        left = sorted(set(os.listdir(home)) - {"treedata.zub"})
        if left:
            bad += 1
            notes.append("left beside the tree file: %s" % left[:5])
        tally.add("kill -9 during -A, directory %s (%d killed, %.0f ms a run)" % (
            place, killed, full * 1000), bad, total, notes)
        shutil.rmtree(home)


def visits(world, settings, saved, rounds, tally):
    dot = world.home + "/dotfiles"
    os.makedirs(dot, exist_ok=True)
    kept = dot + "/visits.zub"
    link = world.home + "/visits.zub"
    entry = "50\t1700000000\t%s/other\n" % world.data
    bad, total, notes = 0, 0, []
    for value in settings:
        put_sticky(value)
        for n in range(rounds):
            total += 1
            for p in (kept, link):
                if os.path.lexists(p):
                    os.unlink(p)
            with open(kept, "w") as f:
                f.write(entry)
            os.symlink(kept, link)
            chown_tree(world.home, VICTIM)
            os.lchown(link, VICTIM, VICTIM)
            env = dict(world.env, ZUB_VISIT=world.data + "/uniq")
            r = subprocess.run(as_user(VICTIM) + [world.bin + "/zub"], env=env, cwd=world.home,
                               capture_output=True)
            text = open(kept).read()
            wrong = []
            if r.returncode != 0:
                wrong.append("status %d %r" % (r.returncode, r.stderr[:100]))
            if not os.path.islink(link):
                wrong.append("the link was replaced")
            if entry not in text or "\t%s/uniq\n" % world.data not in text:
                wrong.append("target holds %r" % text)
            if wrong:
                bad += 1
                notes.append("sysctl %s, round %d: %s" % (value, n, ", ".join(wrong)))
        put_sticky(value, saved)
    tally.add("visits.zub a link to the victim's own file", bad, total, notes)

    # A link to a file of the attacker's is neither read nor written through.
    bad, total, notes = 0, 0, []
    theirs = world.theirs + "/visits.zub"
    for value in settings:
        put_sticky(value)
        for n in range(rounds):
            total += 1
            if os.path.lexists(link):
                os.unlink(link)
            with open(theirs, "w") as f:
                f.write("9000\t1700000000\t%s\n" % world.theirs)
            os.chown(theirs, ATTACKER, ATTACKER)
            os.chmod(theirs, 0o666)
            os.symlink(theirs, link)
            os.lchown(link, VICTIM, VICTIM)
            before = open(theirs).read()
            env = dict(world.env, ZUB_VISIT=world.data + "/uniq")
            r = subprocess.run(as_user(VICTIM) + [world.bin + "/zub"], env=env, cwd=world.home,
                               capture_output=True)
            wrong = []
            if r.returncode != 1 or b"visits.zub" not in r.stderr:
                wrong.append("status %d, stderr %r" % (r.returncode, r.stderr[:120]))
            if open(theirs).read() != before:
                wrong.append("their file was written")
            if wrong:
                bad += 1
                notes.append("sysctl %s, round %d: %s" % (value, n, ", ".join(wrong)))
        put_sticky(value, saved)
    os.unlink(link)
    tally.add("visits.zub a link to the attacker's file", bad, total, notes)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--zub", required=True, help="the program to attack")
    ap.add_argument("--source", default=os.path.dirname(os.path.dirname(here)),
                    help="the source tree whose shell/ integrations go with it")
    ap.add_argument("--scans", type=int, default=60)
    ap.add_argument("--kills", type=int, default=100)
    ap.add_argument("--rounds", type=int, default=3, help="per shell, setting and plant")
    ap.add_argument("--only", default="planted,replaced,scan,kill,visits")
    ap.add_argument("--shells", default=",".join(s[0] for s in SHELLS))
    args = ap.parse_args()
    if os.geteuid() != 0:
        sys.exit("repeat.py: run as root, which acts as the victim and the attacker")
    wanted = args.shells.split(",")
    shells = [s for s in SHELLS if s[0] in wanted and shutil.which(s[1][0])]
    settings, saved = sticky_settings()
    world = World(args.zub, args.source)
    tally = Tally()
    only = args.only.split(",")
    try:
        if "planted" in only:
            planted(world, shells, settings, saved, args.rounds, tally)
        if "replaced" in only:
            replaced(world, shells, settings, saved, args.rounds, tally)
        if "scan" in only:
            scan(world, settings, saved, args.scans, tally)
        if "kill" in only:
            kill(world, args.kills, tally)
        if "visits" in only:
            visits(world, settings, saved, args.rounds * 10, tally)
    finally:
        if saved:
            put_sticky("", saved)
        world.close()
    print("\n".join(["", "sysctl settings tried: %s" % ("0 and 1" if saved else "as they are")]
                    + tally.lines))
    sys.exit(1 if tally.failed else 0)


if __name__ == "__main__":
    main()
