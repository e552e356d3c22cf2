#!/bin/sh
# Command lines are kept as strings and split into words on purpose, as hyperfine splits them.
# shellcheck disable=SC2086
# Times `zub -S ROOT` at 1, 2, 4, 8 and all processors' threads and with the default count,
# beside `find ROOT -type d` and fdfind (all threads), in one hyperfine run per setting:
# warm cache with every processor, warm cache pinned to two processors with taskset -c 0,1,
# and (as root, ZUB_BENCH_COLD=1) cold, the page, dentry and inode caches dropped before
# every run. Prints the medians, the ratios to fdfind and find, the system time per
# directory, the peak memory of each and whether every thread count wrote the same file.
#
#   bench/scan_threads.sh [ZUB_BINARY]      (default: build/src/zub)
#
# ZUB_BENCH_SIZES (default "1000000") chooses the generated trees (about as many files as
# directories each), ZUB_BENCH_RUNS the warm runs per command (default 5), ZUB_BENCH_COLD_RUNS
# the cold ones (default 2), ZUB_BENCH_DIR where the trees are made (default /tmp; a tmpfs has
# no cold cache). ZUB_BENCH_TREE names an existing tree to time instead (it is not removed).
# ZUB_REF, another zub binary, must write the same tree file as ZUB_BINARY.
# fdfind is only a peer to compare with: Debian's fd-find is installed when it is missing.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
# lib.sh is checked on its own.
# shellcheck source=lib.sh disable=SC1091
. "$here/lib.sh"
zub=$(bench_zub "${1:-$here/../build/src/zub}")
ref=""
[ -z "${ZUB_REF:-}" ] || ref=$(bench_zub "$ZUB_REF")
sizes="${ZUB_BENCH_SIZES:-1000000}"
runs="${ZUB_BENCH_RUNS:-5}"
coldruns="${ZUB_BENCH_COLD_RUNS:-2}"
cold="${ZUB_BENCH_COLD:-0}"
bench_tools
bench_need fdfind fd-find
cpus=$(nproc)

if [ "$cold" = 1 ] && ! { [ "$(id -u)" -eq 0 ] && sync && echo 3 >/proc/sys/vm/drop_caches; }; then
    echo "the caches cannot be dropped here (root writes /proc/sys/vm/drop_caches): no cold runs" >&2
    cold=0
fi

work="$(mktemp -d "${ZUB_BENCH_DIR:-/tmp}/zub-scan-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
mkdir "$work/home"
z="env -i HOME=$work/home LC_ALL=C PATH=/usr/bin:/bin"

# timed SETTING ROOT PIN RUNS PREPARE: one hyperfine run of every command.
timed() {
    setting=$1 root=$2 pin=$3 n=$4 prepare=$5
    set -- -n "zub -S" "$z $pin $zub -S $root -GN"
    for t in 1 2 4 8 "$cpus"; do
        set -- "$@" -n "zub -S, $t threads" "$z ZUBSCANTHREADS=$t $pin $zub -S $root -GN"
    done
    [ -z "$ref" ] || set -- "$@" -n "reference zub -S" "$z $pin $ref -S $root -GN"
    set -- "$@" -n "find -type d" "$pin find $root -type d" -n "fdfind -u -t d" \
        "$pin fdfind -u -t d . $root"
    warm=1
    [ -z "$prepare" ] || warm=0
    hyperfine -N --style none --warmup "$warm" --runs "$n" --prepare "${prepare:-true}" \
        --export-json "$work/$setting.json" "$@" >/dev/null 2>"$work/hyperfine.err" ||
        { cat "$work/hyperfine.err" >&2; exit 1; }
    python3 - "$work/$setting.json" "$setting" "$dirs" <<'PY'
import json, sys
path, setting, dirs = sys.argv[1], sys.argv[2], int(sys.argv[3])
results = json.load(open(path))["results"]
median = {r["command"]: r for r in results}
fd, find = median["fdfind -u -t d"]["median"], median["find -type d"]["median"]
one = median["zub -S, 1 threads"]["system"] / dirs
print(f"{dirs:,} directories, {setting}:")
print(f"  {'command':22} {'median':>9} {'x fdfind':>9} {'x find':>7} {'sys/dir':>9} {'x 1 thread':>10}")
for r in results:
    sys_dir = r["system"] / dirs
    print(f"  {r['command']:22} {r['median']:7.3f} s {r['median'] / fd:9.2f} {r['median'] / find:7.2f}"
          f" {sys_dir * 1e6:6.2f} us {sys_dir / one:10.2f}")
PY
}

for size in $sizes; do
    if [ -n "${ZUB_BENCH_TREE:-}" ]; then
        root=$(cd "$ZUB_BENCH_TREE" && pwd)
    else
        root="$work/tree$size"
        python3 "$here/gen_dirtree.py" "$root" "$size" >/dev/null
    fi
    dirs="$(find "$root" -type d | wc -l)"
    timed "warm, $cpus processors" "$root" "" "$runs" ""
    timed "warm, taskset -c 0,1" "$root" "taskset -c 0,1" "$runs" ""
    if [ "$cold" = 1 ]; then
        timed "cold, $cpus processors" "$root" "" "$coldruns" \
            "sh -c 'sync; echo 3 >/proc/sys/vm/drop_caches'"
    fi

    echo "peak resident memory (KiB) and the tree file against one thread's:"
    $z ZUBSCANTHREADS=1 "$zub" -S "$root" -GN >/dev/null 2>&1
    mv "$work/home/treedata.zub" "$work/one.zub"
    [ "$(wc -l <"$work/one.zub")" -eq "$dirs" ] ||
        echo "  note: the tree file has $(wc -l <"$work/one.zub") lines, find saw $dirs"
    for t in default 1 2 4 8 "$cpus" reference; do
        binary=$zub threads="ZUBSCANTHREADS=$t"
        [ "$t" != default ] || threads=""
        [ "$t" != reference ] || { [ -n "$ref" ] || continue; binary=$ref threads=""; }
        peak=$(bench_peak $z $threads "$binary" -S "$root" -GN)
        same="same"
        cmp -s "$work/one.zub" "$work/home/treedata.zub" || same="DIFFERENT"
        printf '  %-22s %8s  %s\n' "zub -S, $t" "$peak" "$same"
    done
    printf '  %-22s %8s\n' "find -type d" "$(bench_peak find "$root" -type d)"
    printf '  %-22s %8s\n' "fdfind -u -t d" "$(bench_peak fdfind -u -t d . "$root")"
    [ -n "${ZUB_BENCH_TREE:-}" ] || rm -rf "$root"
done
