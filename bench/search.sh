#!/bin/sh
# Times `zub -od` searches of a whole-disk tree file against wc and grep over the same
# file, and measures zub's peak memory on that file and on one a quarter of its size.
#
# usage: bench/search.sh [ZUB_BINARY] [DIRECTORIES]
#   ZUB_BINARY   default: build/src/zub of this checkout, or $ZUB
#   DIRECTORIES  lines of the large tree file, default 1000000
#   ZUB_REF      another zub binary (an older build, other flags) timed on the same searches
#                in the same run, beside zub
# Installs hyperfine and GNU time (/usr/bin/time) when they are missing.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
zub=${1:-${ZUB:-$here/../build/src/zub}}
lines=${2:-1000000}
few=${FEW:-arch_posix}

# lib.sh is checked on its own.
# shellcheck source=lib.sh disable=SC1091
. "$here/lib.sh"
bench_tools
zub=$(bench_zub "$zub")

work=$(mktemp -d "${TMPDIR:-/tmp}/zubbench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
big="$work/big"
small="$work/small"
mkdir "$big" "$small"
python3 "$here/gen_treefile.py" "$big/treedata.zub" -n "$lines"
python3 "$here/gen_treefile.py" "$small/treedata.zub" -n $((lines / 4))
tree="$big/treedata.zub"

export LC_ALL=C
# zub reads nothing but its own home; keep the rest of the environment out of it.
run_zub="env -i HOME=$big LC_ALL=C PATH=/usr/bin:/bin $zub -od"
ref=${ZUB_REF:+$(bench_zub "$ZUB_REF")}
run_ref="env -i HOME=$big LC_ALL=C PATH=/usr/bin:/bin $ref -od"

echo "tree file: $(wc -l <"$tree") lines, $(wc -c <"$tree") bytes"
echo "matches: few=$($run_zub "$few" | wc -l)  src=$($run_zub src | wc -l)" \
     " s?c*=$($run_zub 's?c*' | wc -l)"

# The reference's searches run in the same hyperfine run as zub's, on the same file.
set --
if [ -n "$ref" ]; then
    set -- -n ref-few "$run_ref $few" -n ref-src "$run_ref src" -n ref-wild "$run_ref s?c*"
fi
# Output goes through a pipe: grep stops at the first match when it sees /dev/null.
hyperfine -N --output=pipe --warmup 3 --min-runs 20 --export-json "$work/times.json" \
    -n wc "wc -l $tree" \
    -n grep-ci "grep -ci /src\$ $tree" \
    -n grep-Ei "grep -Ei /s[^/]c[^/]*\$ $tree" \
    -n zub-few "$run_zub $few" \
    -n zub-src "$run_zub src" \
    -n zub-wild "$run_zub s?c*" "$@" >/dev/null

peak() { bench_peak env -i HOME="$1" LC_ALL=C "$zub" -od "$2"; }
mem="$(peak "$big" "$few") $(peak "$small" "$few") $(peak "$big" src) $(peak "$small" src)"

# shellcheck disable=SC2086 # four numbers, split on purpose
python3 - "$work/times.json" "$lines" "$few" $mem <<'EOF'
import json, sys
runs = {r["command"]: r["median"] * 1000 for r in json.load(open(sys.argv[1]))["results"]}
lines, few = int(sys.argv[2]), sys.argv[3]
mem = [int(x) for x in sys.argv[4:8]]
print("%-10s %10s  %s" % ("command", "median ms", "ratio"))
for name in ("wc", "grep-ci", "grep-Ei"):
    print("%-10s %10.1f" % (name, runs[name]))
rows = [("zub-few", "wc", 2.0), ("zub-src", "wc", 3.0), ("zub-wild", "grep-Ei", 0.5)]
for name, ref, target in rows:
    ratio = runs[name] / runs[ref]
    print("%-10s %10.1f  %.2fx %s (target <= %.1fx)%s" %
          (name, runs[name], ratio, ref, target, "" if ratio <= target else "  MISSED"))
for kind in ("few", "src", "wild"):
    if "ref-" + kind in runs:
        print("%-10s %10.1f  zub-%s is %.2fx of it" % ("ref-" + kind, runs["ref-" + kind], kind,
              runs["zub-" + kind] / runs["ref-" + kind]))
print("peak RSS, KiB:      %9d lines %9d lines" % (lines, lines // 4))
print("  zub -od %-10s %9d       %9d" % (few, mem[0], mem[1]))
print("  zub -od %-10s %9d       %9d" % ("src", mem[2], mem[3]))
EOF
