#!/bin/sh
# Times each key of the full-screen chooser's filter on a list of 100,000 generated paths
# (a whole-disk tree file's worth of matches). Usage: bench/chooser_filter.sh [build-dir] [n]
# The program is built in build-dir by CMake (ZUB_BENCH).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
n=${2:-100000}
# lib.sh is checked on its own.
# shellcheck source=lib.sh disable=SC1091
. "$here/lib.sh"
program=$(bench_program "$build" chooser_filter)
work=$(mktemp -d "${TMPDIR:-/tmp}/zubbench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
python3 "$here/gen_treefile.py" "$work/treedata.zub" -n "$n"
LC_ALL=C "$program" "$work/treedata.zub"
