#!/bin/sh
# A rescan that takes unchanged directories from the previous scan's record, against a scan
# without one, on one generated tree (default 1,000,000 directories), side by side in one
# run:
#
#   full        ZUBSCANRECORD=0 zub -S ROOT -GN   (keeps no record; reads every directory
#                                                  but, on ext4, XFS and tmpfs, the leaves)
#   unchanged   zub -S ROOT -GN                   (record present, nothing changed)
#   1% changed  zub -S ROOT -GN                   (a file made and removed in 1% of the
#                                                  directories before each run)
#
#   bench/rescan.sh [ZUB_BINARY [DIRS]]     (default: build/src/zub 1000000)
#
# The three take turns, round by round, so that a machine that gets busier or quieter
# during the run weighs on all of them alike. The record goes to HOME/.cache/zub. The tree
# is made once under ${ZUB_BENCH_DIR:-/var/tmp/zub-bench} by gen_dirtree.py (on disk, not
# in memory: 1M directories take about 4 GB there). Prints the medians of the wall-clock,
# user and system times, each one's ratio to the full scan's, the peak memory, and whether
# the tree files of the three are the same bytes. ZUB_BENCH_RUNS sets the rounds
# (default 5).
#
# ZUB_BENCH_COLD=1 (root only): the page cache, dentries and inodes are dropped before
# every run (sync; echo 3 >/proc/sys/vm/drop_caches), so each scan reads the disk. That
# drops every other program's caches too; on a shared machine, ZUB_BENCH_COLD=MOUNTPOINT
# instead unmounts and mounts again the file system mounted there before every run, which
# makes only that file system cold. As root, for instance:
#   truncate -s 12G fs.img && mkfs.ext4 -q -N 2500000 fs.img
#   dev=$(losetup -f --show --direct-io=on fs.img)     # no caching by the host's file
#   mount "$dev" /mnt/zub && ZUB_BENCH_DIR=/mnt/zub ZUB_BENCH_COLD=/mnt/zub bench/rescan.sh
# and the same with mkfs.btrfs (package btrfs-progs) for a file system whose link counts do
# not reveal leaf directories, where the full scan must read every one.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
# lib.sh is checked on its own.
# shellcheck source=lib.sh disable=SC1091
. "$here/lib.sh"
zub=$(bench_zub "${1:-$here/../build/src/zub}")
dirs="${2:-1000000}"
benchdir="${ZUB_BENCH_DIR:-/var/tmp/zub-bench}"
runs="${ZUB_BENCH_RUNS:-5}"
cold="${ZUB_BENCH_COLD:-0}"
if [ "$cold" != 0 ] && [ "$(id -u)" != 0 ]; then
    echo "ZUB_BENCH_COLD needs root" >&2
    exit 1
fi

bench_tools

root="$benchdir/tree$dirs"
mkdir -p "$benchdir"
[ -d "$root" ] || python3 "$here/gen_dirtree.py" "$root" "$dirs"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM
# Every hundredth directory, the same ones for each run.
find "$root" -type d | awk 'NR % 100 == 0' >"$work/changed"

# Records are kept in the cache directory, when there is one.
mkdir -p "$work/full" "$work/inc/.cache" "$work/some/.cache"
# Records from a settled tree: the first scans read everything; directories changed in
# the last seconds before a scan are read again by the next one, so wait that long.
HOME="$work/inc" "$zub" -S "$root" -GN 2>/dev/null
HOME="$work/some" "$zub" -S "$root" -GN 2>/dev/null
sleep 4

fullpeak="$(HOME="$work/full" ZUBSCANRECORD=0 bench_peak "$zub" -S "$root" -GN)"
incpeak="$(HOME="$work/inc" bench_peak "$zub" -S "$root" -GN)"

python3 - "$zub" "$root" "$work" "$runs" "$cold" "$fullpeak" "$incpeak" <<'EOF'
import filecmp, glob, os, statistics, subprocess, sys, time
zub, root, work, runs, cold, fullpeak, incpeak = sys.argv[1:]
runs = int(runs)
changed = open(os.path.join(work, "changed"), "rb").read().split(b"\n")
changed = [c for c in changed if c]

def touch():
    # Changes each listed directory without changing what a scan lists.
    for d in changed:
        p = os.path.join(d, b".zub-bench-touch")
        open(p, "wb").close()
        os.remove(p)

source = None
if cold not in ("0", "1"):
    source = subprocess.run(["findmnt", "-no", "SOURCE", cold], stdout=subprocess.PIPE,
                            check=True, text=True).stdout.strip()

def drop():
    if cold == "1":
        os.sync()
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
    elif source:
        subprocess.run(["umount", cold], check=True)
        subprocess.run(["mount", source, cold], check=True)

def timed(home, record):
    env = dict(os.environ, HOME=home)
    if not record:
        env["ZUBSCANRECORD"] = "0"
    begun = time.monotonic()
    p = subprocess.Popen([zub, "-S", root, "-GN"], env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    _, status, use = os.wait4(p.pid, 0)
    took = time.monotonic() - begun
    if status != 0:
        sys.exit("zub -S failed: %d" % status)
    return took, use.ru_utime, use.ru_stime

kinds = (("full", "full", False), ("unchanged", "inc", True), ("1% changed", "some", True))
times = {k: [] for k, _, _ in kinds}
for _ in range(runs):
    for label, home, record in kinds:
        if label == "1% changed":
            touch()
        drop()
        times[label].append(timed(os.path.join(work, home), record))

full = os.path.join(work, "full", "treedata.zub")
same = all(filecmp.cmp(full, os.path.join(work, h, "treedata.zub"), shallow=False)
           for h in ("inc", "some"))
lines = sum(1 for _ in open(full, "rb"))
record = sum(os.path.getsize(f) for f in glob.glob(os.path.join(work, "inc/.cache/zub/*")))
print("%s cache, %d rounds; %d directories in the tree file; record %.1f MiB; peak RSS "
      "full %s KiB, rescan %s KiB; same bytes: %s"
      % ("warm" if cold == "0" else "cold (%s)" % ("all caches" if cold == "1" else cold), runs, lines, record / 2**20, fullpeak, incpeak,
         "yes" if same else "no"))
print("%-12s %10s %10s %10s %8s %8s" % ("scan", "median", "user", "system", "x time", "x sys"))
med = {k: [statistics.median(x[i] for x in v) for i in range(3)] for k, v in times.items()}
for label, _, _ in kinds:
    m, u, s = med[label]
    print("%-12s %8.3f s %8.3f s %8.3f s %8.2f %8.2f"
          % (label, m, u, s, m / med["full"][0], s / med["full"][2]))
sys.exit(0 if same else 1)
EOF
