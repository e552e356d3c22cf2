#!/bin/sh
# Times `zub -S ROOT` (all threads and one thread) against `find ROOT -type d` and fdfind
# (all threads and -j1) on generated trees of 100,000 and 1,000,000 directories (with about
# as many files), warm cache, with every processor and pinned to two with taskset -c 0,1;
# then the peak memory of each at the largest tree.
#
#   bench/scan_threads.sh [ZUB_BINARY]      (default: build/src/zub)
#
# ZUB_BENCH_SIZES (default "100000 1000000") chooses the trees, ZUB_BENCH_RUNS the runs per
# command. The trees are made under a fresh directory in /tmp and removed at the end.
# fdfind is only a peer to compare with: Debian's fd-find is installed when it is missing.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
# lib.sh is checked on its own.
# shellcheck source=lib.sh disable=SC1091
. "$here/lib.sh"
zub=$(bench_zub "${1:-$here/../build/src/zub}")
sizes="${ZUB_BENCH_SIZES:-100000 1000000}"
runs="${ZUB_BENCH_RUNS:-5}"

need() {
    command -v "$1" >/dev/null 2>&1 && return 0
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get install -y "$2" >/dev/null
}
need hyperfine hyperfine
need fdfind fd-find
[ -x /usr/bin/time ] || need /usr/bin/time time

work="$(mktemp -d /tmp/zub-scan-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/home"

last=""
for size in $sizes; do
    root="$work/tree$size"
    python3 "$here/gen_dirtree.py" "$root" "$size"
    last="$root"
    for pin in "" "taskset -c 0,1"; do
        json="$work/result.json"
        HOME="$work/home" hyperfine --style none --warmup 2 --runs "$runs" --export-json "$json" \
            -n "zub -S" "$pin $zub -S $root -GN" \
            -n "zub -S, 1 thread" "ZUBSCANTHREADS=1 $pin $zub -S $root -GN" \
            -n "find -type d" "$pin find $root -type d" \
            -n "fdfind" "$pin fdfind -u -t d . $root" \
            -n "fdfind -j1" "$pin fdfind -j1 -u -t d . $root" >/dev/null
        python3 - "$json" "$size" "${pin:-all processors}" <<'PY'
import json, sys
path, size, pin = sys.argv[1:]
results = json.load(open(path))["results"]
find = next(r["median"] for r in results if r["command"] == "find -type d")
print(f"{int(size):,} directories, {pin}:")
for r in results:
    print(f"  {r['command']:18} {r['median']:8.3f} s  {r['median'] / find:5.2f}x find")
PY
    done
    lines="$(wc -l <"$work/home/treedata.zub")"
    dirs="$(find "$root" -type d | wc -l)"
    [ "$lines" -eq "$dirs" ] || echo "  note: tree file has $lines lines, find saw $dirs directories"
done

echo "peak resident memory at the largest tree (KiB):"
printf '  %-18s %s\n' "zub -S" "$(HOME="$work/home" bench_peak "$zub" -S "$last" -GN)"
printf '  %-18s %s\n' "zub -S, 1 thread" "$(HOME="$work/home" ZUBSCANTHREADS=1 bench_peak "$zub" -S "$last" -GN)"
printf '  %-18s %s\n' "find -type d" "$(bench_peak find "$last" -type d)"
printf '  %-18s %s\n' "fdfind" "$(bench_peak fdfind -u -t d . "$last")"
