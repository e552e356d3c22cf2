#!/bin/sh
# Times case-insensitive searches (`zub -i -od`) in the C locale against the same searches
# in UTF-8 locales, on a whole-disk tree file: a rare fragment (matching costs the same)
# and a common one (its thousands of matches are sorted by the locale's collation).
#
# usage: bench/collation.sh [ZUB_BINARY] [DIRECTORIES]
#   ZUB_BINARY   default: build/src/zub of this checkout, or $ZUB
#   DIRECTORIES  lines of the tree file, default 1000000
# LOCALES (default "en_US.UTF-8 de_DE.UTF-8") names the locales beside C; missing ones are
# left out. RUNS (default 30) is the least number of timed runs.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
zub=${1:-${ZUB:-$here/../build/src/zub}}
lines=${2:-1000000}

# lib.sh is checked on its own.
# shellcheck source=lib.sh disable=SC1091
. "$here/lib.sh"
bench_tools
zub=$(bench_zub "$zub")

work=$(mktemp -d "${TMPDIR:-/tmp}/zubbench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
python3 "$here/gen_treefile.py" "$work/treedata.zub" -n "$lines"

locales=C
for l in ${LOCALES:-en_US.UTF-8 de_DE.UTF-8}; do
    if [ "$(LC_ALL=$l locale charmap 2>/dev/null)" = UTF-8 ]; then
        locales="$locales $l"
    else
        echo "locale $l not installed, left out" >&2
    fi
done

set -- --output=pipe --warmup 3 --min-runs "${RUNS:-30}" -N --export-json "$work/times.json"
for fragment in boot src; do
    for l in $locales; do
        set -- "$@" -n "$l $fragment" "env -i HOME=$work LC_ALL=$l $zub -i -od $fragment"
    done
done
echo "matches: boot=$(env -i HOME="$work" LC_ALL=C "$zub" -i -od boot | wc -l)" \
     " src=$(env -i HOME="$work" LC_ALL=C "$zub" -i -od src | wc -l)"
hyperfine "$@" >/dev/null

python3 - "$work/times.json" <<'PY'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
print("%-20s %10s %8s  %s" % ("locale fragment", "median ms", "+- ms", "to C"))
for name, r in runs.items():
    locale, fragment = name.split()
    ratio = r["median"] / runs["C " + fragment]["median"]
    print("%-20s %10.1f %8.1f  %.2fx" % (name, r["median"] * 1000, r["stddev"] * 1000, ratio))
PY
