#!/bin/sh
# Time and peak memory of `zub -gd` against `tree -a --noreport --fromfile` on generated tree
# files of 100,000 and 1,000,000 lines. Installs hyperfine and tree when missing.
# Usage: bench/dump.sh [build-dir]
set -eu
BUILD=${1:-build}
ZUB=$(cd "$BUILD" && pwd)/src/zub
HERE=$(cd "$(dirname "$0")" && pwd)
# lib.sh is checked on its own.
# shellcheck source=lib.sh disable=SC1091
. "$HERE/lib.sh"
bench_tools
bench_need tree tree
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
for n in ${SIZES:-100000 1000000}; do
    mkdir -p "$WORK/$n"
    python3 "$HERE/gen_treefile.py" "$WORK/$n/treedata.zub" -n "$n"
    echo "== $n lines"
    hyperfine -N -w 2 -r 10 \
        "env HOME=$WORK/$n LC_ALL=C $ZUB -gd" \
        "tree -a --noreport --fromfile $WORK/$n/treedata.zub"
    for cmd in "env HOME=$WORK/$n LC_ALL=C $ZUB -gd" \
               "tree -a --noreport --fromfile $WORK/$n/treedata.zub"; do
        printf '%s: ' "${cmd##* }"
        # shellcheck disable=SC2086 # cmd is a command line, split on purpose
        bench_peak $cmd
    done
done
