#!/bin/sh
# Times each key of the full-screen chooser's filter on a list of 100,000 generated paths
# (a whole-disk tree file's worth of matches). Usage: bench/chooser_filter.sh [build-dir] [n]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
n=${2:-100000}
work=$(mktemp -d "${TMPDIR:-/tmp}/zubbench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
python3 "$here/gen_treefile.py" "$work/treedata.zub" -n "$n"
c++ -O2 -std=c++17 -I"$here/../src" -I"$build/generated-config" \
    "$here/chooser_filter.cpp" "$build/src/libzublib.a" -lncurses -o "$work/chooser_filter"
LC_ALL=C "$work/chooser_filter" "$work/treedata.zub"
