#!/bin/sh
# Time and peak memory of `zub -gd` against `LC_ALL=C sort` of the same file (the floor the
# dump is held to) and `tree -a --noreport --fromfile`, on generated tree files of 100,000
# and 1,000,000 lines (SIZES="1000000 10000000" for others). With REF set to another zub
# binary, checks that both write the same dump, byte for byte. Installs hyperfine and tree
# when missing.
# Usage: [SIZES=...] [REF=old/zub] bench/dump.sh [build-dir]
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
    FILE=$WORK/$n/treedata.zub
    python3 "$HERE/gen_treefile.py" "$FILE" -n "$n"
    echo "== $n lines, $(wc -c <"$FILE") bytes"
    if [ -n "${REF:-}" ]; then
        env HOME="$WORK/$n" LC_ALL=C "$ZUB" -gd >"$WORK/new.out"
        env HOME="$WORK/$n" LC_ALL=C "$REF" -gd >"$WORK/ref.out"
        if cmp -s "$WORK/new.out" "$WORK/ref.out"; then
            echo "dump identical to $REF"
        else
            echo "DUMP DIFFERS from $REF"
        fi
        rm -f "$WORK/new.out" "$WORK/ref.out"
    fi
    hyperfine -N -w 2 -r 10 \
        "env HOME=$WORK/$n LC_ALL=C $ZUB -gd" \
        "env LC_ALL=C sort $FILE" \
        "tree -a --noreport --fromfile $FILE"
    for cmd in "env HOME=$WORK/$n LC_ALL=C $ZUB -gd" \
               "env LC_ALL=C sort $FILE" \
               "tree -a --noreport --fromfile $FILE"; do
        printf '%s: ' "$cmd"
        # shellcheck disable=SC2086 # cmd is a command line, split on purpose
        bench_peak $cmd
    done
done
