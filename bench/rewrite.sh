#!/bin/sh
# Measures the removal rewrite: `zub -r DIR` on a whole-disk tree file, against
# `grep -v -F -x DIR` over the same file. Reports the wall time (best of RUNS), the peak
# memory and the number of write() calls of each.
#
# usage: bench/rewrite.sh [ZUB_BINARY] [DIRECTORIES]
#   ZUB_BINARY   default: build/src/zub of this checkout, or $ZUB
#   DIRECTORIES  lines of the tree file, default 1000000
# Needs python3, GNU time (/usr/bin/time) and strace.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
zub=${1:-${ZUB:-$here/../build/src/zub}}
lines=${2:-1000000}
runs=${RUNS:-5}

for tool in python3 /usr/bin/time strace; do
    command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$zub" ] || { echo "no zub binary at $zub" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zubbench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
home="$work/home"
mkdir "$home"
python3 "$here/gen_treefile.py" "$work/tree" -n "$lines"
victim="$home/victim"
printf '%s\n' "$victim" >>"$work/tree"
export LC_ALL=C

echo "tree file: $(wc -l <"$work/tree") lines, $(wc -c <"$work/tree") bytes"

# Each measured command runs on a fresh copy of the tree file and a fresh directory; the
# copy is made before the measured command starts.
prepare() {
    cp "$work/tree" "$home/treedata.zub"
    mkdir -p "$victim"
}
set -- env -i HOME="$home" LC_ALL=C PATH=/usr/bin:/bin "$zub" -r "$victim"
zubcmd="$*"
grepcmd="grep -v -F -x $victim $work/tree"

# Best wall time of RUNS runs of the command in $1 (word-split on purpose).
best() {
    b=
    i=0
    while [ "$i" -lt "$runs" ]; do
        prepare
        # shellcheck disable=SC2086
        t=$( { /usr/bin/time -f %e $1 >"$work/out"; } 2>&1 | tail -1)
        if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
        i=$((i + 1))
    done
    echo "$b"
}
# shellcheck disable=SC2086
rss() { prepare; { /usr/bin/time -v $1 >"$work/out"; } 2>&1 | sed -n 's/.*Maximum resident set size (kbytes): //p'; }
# shellcheck disable=SC2086
writes() { prepare; strace -c -e trace=write -o "$work/strace" $1 >"$work/out" || true; awk '$NF == "write" { print $4 }' "$work/strace"; }

echo "zub -r:  time $(best "$zubcmd") s  peak $(rss "$zubcmd") KB  writes $(writes "$zubcmd")"
prepare
$zubcmd >/dev/null
cp "$home/treedata.zub" "$work/zubout"
echo "grep -v: time $(best "$grepcmd") s  peak $(rss "$grepcmd") KB  writes $(writes "$grepcmd")"
cmp -s "$work/zubout" "$work/out" && echo "outputs identical" || echo "outputs differ"
