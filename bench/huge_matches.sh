#!/bin/sh
# Command lines are kept as strings and split into words on purpose, as hyperfine splits them.
# shellcheck disable=SC2086
# Searches whose matches are a good part of a big tree file, beside `wc -l` on the same file
# in one hyperfine run: `zub -od '*e*'` (about 45% of the lines), the common fragments `src`
# and `s?c*`, and a fragment found once. Prints the medians, their ratio to wc -l, the peak
# memory of each and the bytes per match above the peak of the search that finds one path
# (the flat base: the program, the reading of the file), with all processors and pinned to
# two with taskset -c 0,1.
#
#   bench/huge_matches.sh [ZUB_BINARY]      (default: build/src/zub)
#
# ZUB_BENCH_LINES (default 10000000) sets the size of the generated tree file,
# ZUB_BENCH_RUNS the least number of runs of each command (default 5). ZUB_REF, another zub
# binary, is timed on the same searches in the same run, and must print the same bytes.
# The file goes under ${TMPDIR:-/tmp} (10M lines take about 650 MB) and is removed at the end.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
# lib.sh is checked on its own.
# shellcheck source=lib.sh disable=SC1091
. "$here/lib.sh"
zub=$(bench_zub "${1:-$here/../build/src/zub}")
ref=""
[ -z "${ZUB_REF:-}" ] || ref=$(bench_zub "$ZUB_REF")
lines="${ZUB_BENCH_LINES:-10000000}"
runs="${ZUB_BENCH_RUNS:-5}"
bench_tools

work=$(mktemp -d "${TMPDIR:-/tmp}/zub-huge.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
tree="$work/treedata.zub"
python3 "$here/gen_treefile.py" "$tree" -n "$lines"
# zub reads nothing but its own home; keep the rest of the environment out of it.
clean="env -i HOME=$work LC_ALL=C PATH=/usr/bin:/bin"
rare=boot

for pin in "" "taskset -c 0,1"; do
    set -- -n "wc -l" "$pin wc -l $tree"
    for fragment in '*e*' src 's?c*' "$rare"; do
        set -- "$@" -n "zub -od '$fragment'" "$clean $pin $zub -od $fragment"
        [ -z "$ref" ] || set -- "$@" -n "reference -od '$fragment'" "$clean $pin $ref -od $fragment"
    done
    # Output goes through a pipe, as a reader of the list would take it.
    hyperfine -N --style none --output=pipe --warmup 1 --min-runs "$runs" \
        --export-json "$work/times.json" "$@" >/dev/null 2>"$work/hyperfine.err" ||
        { cat "$work/hyperfine.err" >&2; exit 1; }
    : >"$work/peaks"
    for fragment in '*e*' src 's?c*' "$rare"; do
        count=$($clean $zub -od "$fragment" | wc -l)
        printf '%s\t%s\t%s\t%s\n' "zub -od '$fragment'" "$count" \
            "$(bench_peak $clean $pin $zub -od "$fragment")" "$rare" >>"$work/peaks"
        [ -z "$ref" ] || printf '%s\t%s\t%s\t%s\n' "reference -od '$fragment'" "$count" \
            "$(bench_peak $clean $pin $ref -od "$fragment")" "$rare" >>"$work/peaks"
    done
    printf '%s\t%s\t%s\t%s\n' "wc -l" 0 "$(bench_peak $pin wc -l "$tree")" "" >>"$work/peaks"
    python3 - "$work/times.json" "$work/peaks" "$lines" "${pin:-all processors}" <<'PY'
import json, sys
times, peaks, lines, pin = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
median = {r["command"]: r["median"] for r in json.load(open(times))["results"]}
rows = [line.rstrip("\n").split("\t") for line in open(peaks)]
peak = {name: (int(count), int(kib)) for name, count, kib, _ in rows}
print(f"{lines:,} lines, {pin}:")
print(f"  {'command':24} {'matches':>9} {'median':>10} {'x wc -l':>8} {'peak':>10} {'bytes/match':>11}")
for name, t in median.items():
    count, kib = peak[name]
    base = peak.get(name.rsplit(" ", 1)[0] + " 'boot'", (0, kib))[1]
    per = "" if count < 1000 else "%.1f" % ((kib - base) * 1024 / count)
    print(f"  {name:24} {count:9,} {t * 1000:7.1f} ms {t / median['wc -l']:8.2f}"
          f" {kib / 1024:6.1f} MiB {per:>11}")
PY
done

if [ -n "$ref" ]; then
    for fragment in '*e*' src 's?c*' "$rare"; do
        $clean $ref -od "$fragment" >"$work/ref.out" 2>&1 || echo "exit $?" >>"$work/ref.out"
        $clean $zub -od "$fragment" >"$work/new.out" 2>&1 || echo "exit $?" >>"$work/new.out"
        if cmp -s "$work/ref.out" "$work/new.out"; then
            echo "same output as the reference: -od '$fragment'"
        else
            echo "DIFFERENT output from the reference: -od '$fragment'"
        fi
    done
fi
