#!/bin/sh
# Times `zub -S ROOT` against `find ROOT -type d` on generated trees of about 100,000 and
# 25,000 directories, warm cache, and prints the medians, their ratio and the peak memory
# of each.
#
#   bench/scan.sh [ZUB_BINARY]      (default: build/src/zub)
#
# The trees are made once under ${ZUB_BENCH_DIR:-/tmp/zub-bench} by gen_dirtree.py. HOME is
# a fresh temporary directory, so the tree file lands there; -GN keeps the go script out.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
# lib.sh is checked on its own.
# shellcheck source=lib.sh disable=SC1091
. "$here/lib.sh"
zub=$(bench_zub "${1:-$here/../build/src/zub}")
benchdir="${ZUB_BENCH_DIR:-/tmp/zub-bench}"
runs="${ZUB_BENCH_RUNS:-10}"

bench_tools

mkdir -p "$benchdir"
for tree in 100k:100000 25k:25000; do
    name="tree${tree%%:*}"
    [ -d "$benchdir/$name" ] || python3 "$here/gen_dirtree.py" "$benchdir/$name" "${tree#*:}"
done

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT INT TERM

printf '%-9s %9s %11s %11s %7s %12s %12s\n' tree dirs "zub -S" "find" ratio "zub peak" "find peak"
for name in tree100k tree25k; do
    root="$benchdir/$name"
    json="$home/$name.json"
    HOME="$home" hyperfine --style none --warmup 2 --runs "$runs" --export-json "$json" \
        "$zub -S $root -GN" "find $root -type d" >/dev/null 2>"$home/hyperfine.err" ||
        { cat "$home/hyperfine.err" >&2; exit 1; }
    dirs="$(find "$root" -type d | wc -l)"
    zubpeak="$(HOME="$home" bench_peak "$zub" -S "$root" -GN)"
    findpeak="$(bench_peak find "$root" -type d)"
    python3 - "$json" "$name" "$dirs" "$zubpeak" "$findpeak" <<'EOF'
import json, sys
path, name, dirs, zubpeak, findpeak = sys.argv[1:]
results = json.load(open(path))["results"]
zub, find = (r["median"] for r in results)
print("%-9s %9s %9.3f s %9.3f s %7.2f %9s KiB %9s KiB" %
      (name, dirs, zub, find, zub / find, zubpeak, findpeak))
EOF
    lines="$(wc -l <"$home/treedata.zub")"
    [ "$lines" -eq "$dirs" ] || echo "  note: tree file has $lines lines, find saw $dirs directories"
done
