#!/bin/sh
# zub-watch's figures, in one run:
#   latency    mkdir -> `zub -od NAME` finds it: median and 99th percentile over TRIALS
#   burst      10,000 new directories -> all of them in the tree file; the same removed
#              with one rmtree -> none of them left
#   rename     mv DIR -> the new name found and the old one gone; rmdir -> gone
#   idle       the watcher's processor time over 60 s with nothing happening
#   memory     the watcher's resident memory per watched directory (user space), from a
#              watcher on a generated tree of DIRS directories against one on an empty root
#
#   bench/watch.sh [BUILD_DIR [TRIALS [DIRS]]]    (default: build 1000 100000)
#
# As root the watcher marks the file system; ZUBWATCHINOTIFY=1 makes the timed part use
# watches instead. Memory is measured for both sources (marks only as root).
#
# HOME is a fresh temporary directory; the tree of DIRS directories is made once under
# ${ZUB_BENCH_DIR:-/var/tmp/zub-bench} by gen_dirtree.py.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
# lib.sh is checked on its own.
# shellcheck source=lib.sh disable=SC1091
. "$here/lib.sh"
build="${1:-$here/../build}"
zub=$(bench_zub "$build/src/zub")
watch=$(bench_zub "$build/src/zub-watch")
trials="${2:-1000}"
dirs="${3:-100000}"
benchdir="${ZUB_BENCH_DIR:-/var/tmp/zub-bench}"
bench_need python3 python3

mkdir -p "$benchdir"
tree="$benchdir/tree$dirs"
[ -d "$tree" ] || python3 "$here/gen_dirtree.py" "$tree" "$dirs"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM

python3 - "$zub" "$watch" "$work" "$trials" "$tree" <<'EOF'
import atexit, os, shutil, signal, statistics, subprocess, sys, time
zub, watch, work, trials, tree = sys.argv[1:]
trials = int(trials)
home = os.path.join(work, "home")
root = os.path.join(work, "root")
os.makedirs(home)
os.makedirs(root)
env = {"HOME": home, "LC_ALL": "C", "PATH": "/usr/bin:/bin"}
# ZUBWATCHINOTIFY=1 in the caller's environment: the first part uses watches, not marks.
if "ZUBWATCHINOTIFY" in os.environ:
    env["ZUBWATCHINOTIFY"] = os.environ["ZUBWATCHINOTIFY"]
print("source: %s" % ("watches" if env.get("ZUBWATCHINOTIFY", "0") not in ("", "0")
                      or os.geteuid() != 0 else "file-system mark"))
tick = os.sysconf("SC_CLK_TCK")

started = []
# A watcher left running when this ends early is stopped by its process number.
atexit.register(lambda: [p.kill() for p in started if p.poll() is None])

def start(where):
    log = open(os.path.join(work, "watch.log"), "a")
    p = subprocess.Popen([watch, where], env=env, stdout=log, stderr=log)
    started.append(p)
    treefile = os.path.join(home, "treedata.zub")
    while not os.path.exists(treefile):
        time.sleep(0.01)
    time.sleep(0.3)
    return p

def found(name):
    r = subprocess.run([zub, "-od", name], env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, cwd=home)
    return name.encode() in r.stdout

def until(check, limit=10.0):
    begun = time.monotonic()
    while not check():
        if time.monotonic() - begun > limit:
            return None
        time.sleep(0.005)
    return time.monotonic() - begun

def cpu(p):
    f = open("/proc/%d/stat" % p.pid).read().rsplit(")", 1)[1].split()
    return (int(f[11]) + int(f[12])) / tick

def rss(p):
    for line in open("/proc/%d/status" % p.pid):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])

p = start(root)
lat = []
for i in range(trials):
    name = "lat%dq" % i
    begun = time.monotonic()
    os.mkdir(os.path.join(root, name))
    if until(lambda: found(name)) is None:
        print("latency: %s never found" % name)
        sys.exit(1)
    lat.append(time.monotonic() - begun)
lat.sort()
print("latency mkdir -> zub -od finds it: median %.3f s, 99th percentile %.3f s (%d trials)"
      % (statistics.median(lat), lat[int(len(lat) * 0.99) - 1], trials))

burst = os.path.join(root, "burst")
os.mkdir(burst)
until(lambda: found("burst"))
treefile = os.path.join(home, "treedata.zub")
begun = time.monotonic()
for i in range(10000):
    os.mkdir(os.path.join(burst, "b%d" % i))
made = time.monotonic() - begun
def all_in():
    with open(treefile, "rb") as f:
        return f.read().count(b"/burst/b") >= 10000
took = until(all_in, 60)
print("burst of 10,000 mkdirs (made in %.2f s): all in the tree file %.2f s after the first"
      % (made, made + took if took is not None else float("nan")))

# The same 10,000 removed at once: an event each, and the subtree gone from the file.
begun = time.monotonic()
shutil.rmtree(burst)
removed = time.monotonic() - begun
def none_in():
    with open(treefile, "rb") as f:
        return b"/burst" not in f.read()
took = until(none_in, 60)
print("removal of those 10,000 (rmtree in %.2f s): gone from the tree file %.2f s after it began"
      % (removed, removed + took if took is not None else float("nan")))

os.mkdir(os.path.join(root, "renameme"))
until(lambda: found("renameme"))
begun = time.monotonic()
os.rename(os.path.join(root, "renameme"), os.path.join(root, "renamedto"))
took = until(lambda: found("renamedto") and not found("renameme"))
print("rename reflected in %.3f s" % took)
begun = time.monotonic()
os.rmdir(os.path.join(root, "renamedto"))
took = until(lambda: not found("renamedto"))
print("removal reflected in %.3f s" % took)

before = cpu(p)
time.sleep(60)
idle = cpu(p) - before
print("idle: %.2f s of processor time in 60 s (%.3f%%)" % (idle, idle / 60 * 100))
p.send_signal(signal.SIGTERM)
print("SIGTERM: exit status %d" % p.wait())

empty = os.path.join(work, "empty")
os.makedirs(empty)
# Per source: file-system marks when run as root, watches (ZUBWATCHINOTIFY=1) always.
sources = [("watches", "1")] + ([("file-system mark", "0")] if os.geteuid() == 0 else [])
for label, inotify in sources:
    env["ZUBWATCHINOTIFY"] = inotify
    os.remove(treefile)
    p = start(empty)
    small = rss(p)
    p.send_signal(signal.SIGTERM)
    p.wait()
    os.remove(treefile)
    p = start(tree)
    count = sum(1 for _ in open(treefile, "rb"))
    big = rss(p)
    p.send_signal(signal.SIGTERM)
    p.wait()
    print("memory (%s): %d KiB resident watching 1 directory, %d KiB watching %d: "
          "%.0f bytes each" % (label, small, big, count, (big - small) * 1024 / count))
EOF
