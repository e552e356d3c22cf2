#!/bin/sh
# A rescan that takes unchanged directories from the previous scan's record, against a scan
# that reads every directory, on one generated tree (default 1,000,000 directories), warm
# cache, side by side in one run:
#
#   full        ZUBSCANRECORD=0 zub -S ROOT -GN   (reads everything, keeps no record)
#   unchanged   zub -S ROOT -GN                   (record present, nothing changed)
#   1% changed  zub -S ROOT -GN                   (a file made and removed in 1% of the
#                                                  directories before each run)
#
#   bench/rescan.sh [ZUB_BINARY [DIRS]]     (default: build/src/zub 1000000)
#
# The record goes to HOME/.cache/zub. The tree is made once under
# ${ZUB_BENCH_DIR:-/var/tmp/zub-bench} by gen_dirtree.py (on
# disk, not in memory: 1M directories take about 4 GB there). Prints the medians, the mean
# user and system times, each one's ratio to the full scan, and whether the tree files of
# the three are the same bytes. ZUB_BENCH_RUNS sets the runs (default 5).
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
# lib.sh is checked on its own.
# shellcheck source=lib.sh disable=SC1091
. "$here/lib.sh"
zub=$(bench_zub "${1:-$here/../build/src/zub}")
dirs="${2:-1000000}"
benchdir="${ZUB_BENCH_DIR:-/var/tmp/zub-bench}"
runs="${ZUB_BENCH_RUNS:-5}"

bench_tools

root="$benchdir/tree$dirs"
mkdir -p "$benchdir"
[ -d "$root" ] || python3 "$here/gen_dirtree.py" "$root" "$dirs"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM
# Every hundredth directory, the same ones for each run.
find "$root" -type d | awk 'NR % 100 == 0' >"$work/changed"
cat >"$work/touch.sh" <<'EOF'
#!/bin/sh
# Changes each listed directory without changing what a scan lists.
while IFS= read -r dir; do
    : >"$dir/.zub-bench-touch" && rm -f "$dir/.zub-bench-touch"
done <"$1"
EOF

# Records are kept in the cache directory, when there is one.
mkdir -p "$work/full" "$work/inc/.cache" "$work/some/.cache"
# Records from a settled tree: the first scans read everything; directories changed in
# the last seconds before a scan are read again by the next one, so wait that long.
HOME="$work/inc" "$zub" -S "$root" -GN 2>/dev/null
HOME="$work/some" "$zub" -S "$root" -GN 2>/dev/null
sleep 4

HOME="$work/full" ZUBSCANRECORD=0 hyperfine --style none --warmup 1 --runs "$runs" \
    --export-json "$work/full.json" "$zub -S $root -GN" >/dev/null 2>"$work/err" ||
    { cat "$work/err" >&2; exit 1; }
HOME="$work/inc" hyperfine --style none --warmup 1 --runs "$runs" \
    --export-json "$work/inc.json" "$zub -S $root -GN" >/dev/null 2>"$work/err" ||
    { cat "$work/err" >&2; exit 1; }
HOME="$work/some" hyperfine --style none --warmup 1 --runs "$runs" \
    --prepare "sh $work/touch.sh $work/changed" \
    --export-json "$work/some.json" "$zub -S $root -GN" >/dev/null 2>"$work/err" ||
    { cat "$work/err" >&2; exit 1; }

fullpeak="$(HOME="$work/full" ZUBSCANRECORD=0 bench_peak "$zub" -S "$root" -GN)"
incpeak="$(HOME="$work/inc" bench_peak "$zub" -S "$root" -GN)"
same=yes
cmp -s "$work/full/treedata.zub" "$work/inc/treedata.zub" || same=no
cmp -s "$work/full/treedata.zub" "$work/some/treedata.zub" || same=no
lines="$(wc -l <"$work/full/treedata.zub")"
record="$(cat "$work/inc/.cache/zub/"* | wc -c)"

python3 - "$work" "$lines" "$fullpeak" "$incpeak" "$same" "$record" <<'EOF'
import json, sys
work, lines, fullpeak, incpeak, same, record = sys.argv[1:]
def load(name):
    r = json.load(open("%s/%s.json" % (work, name)))["results"][0]
    return r["median"], r["user"], r["system"]
full = load("full")
print("%s directories in the tree file; record %.1f MiB; peak RSS full %s KiB, "
      "rescan %s KiB; same bytes: %s" % (lines, int(record) / 2**20, fullpeak, incpeak, same))
print("%-12s %10s %10s %10s %8s %8s" % ("scan", "median", "user", "system", "x time", "x sys"))
for label, name in (("full", "full"), ("unchanged", "inc"), ("1% changed", "some")):
    m, u, s = load(name)
    print("%-12s %8.3f s %8.3f s %8.3f s %8.2f %8.2f" % (label, m, u, s, m / full[0], s / full[2]))
EOF
[ "$same" = yes ]
