#!/bin/sh
# Ranking by use: what ZUBORDER=frecent adds to a search (reading visits.zub, searching the
# visited directories, ranking the matches) and what counting a visit adds to a jump (the
# locked rewrite of visits.zub).
#
# usage: bench/ranking.sh [ZUB_BINARY] [DIRECTORIES] [VISITED]
#   ZUB_BINARY   default: build/src/zub of this checkout, or $ZUB
#   DIRECTORIES  lines of the tree file, default 1000000
#   VISITED      entries of the visits file, default 2000 (half of them not in the tree file)
# Installs hyperfine and GNU time (/usr/bin/time) when they are missing.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
zub=${1:-${ZUB:-$here/../build/src/zub}}
lines=${2:-1000000}
visited=${3:-2000}

# lib.sh is checked on its own.
# shellcheck source=lib.sh disable=SC1091
. "$here/lib.sh"
bench_tools
zub=$(bench_zub "$zub")

work=$(mktemp -d "${TMPDIR:-/tmp}/zubbench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
home="$work/home"
mkdir "$home" "$work/target"
python3 "$here/gen_treefile.py" "$home/treedata.zub" -n "$lines"
# Every other visited directory is a src of the tree file, the rest lie outside it.
python3 - "$home/treedata.zub" "$home/visits.zub" "$visited" <<'PY'
import random, sys, time
tree, out, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
srcs = [l.rstrip("\n") for l in open(tree, errors="surrogateescape") if l.endswith("/src\n")]
random.seed(5)
now = int(time.time())
with open(out, "w", errors="surrogateescape") as f:
    for i in range(n):
        path = random.choice(srcs) if i % 2 == 0 else "/new/%d/src" % i
        f.write("%d\t%d\t%s\n" % (random.randint(1, 9), now - random.randint(0, 30 * 86400), path))
PY
cp "$home/visits.zub" "$work/visits.saved"

export LC_ALL=C
plain="env -i HOME=$home LC_ALL=C PATH=/usr/bin:/bin $zub"
ranked="env -i HOME=$home LC_ALL=C ZUBORDER=frecent PATH=/usr/bin:/bin $zub"

echo "tree file: $(wc -l <"$home/treedata.zub") lines; visits file: $visited entries"
echo "matches of src: plain=$($plain -od src | wc -l) ranked=$($ranked -od src | wc -l)"

hyperfine -N --output=pipe --warmup 3 --min-runs 20 --export-json "$work/search.json" \
    -n search-plain "$plain -od src" \
    -n search-ranked "$ranked -od src" >/dev/null
# A jump with -c (no tree file read), with and without a visits file to update.
hyperfine -N --output=pipe --warmup 3 --min-runs 50 --export-json "$work/jump.json" \
    --prepare "rm -f $home/visits.zub" -n jump-uncounted "$plain -c $work/target" \
    --prepare "cp $work/visits.saved $home/visits.zub" -n jump-counted "$plain -c $work/target" \
    >/dev/null

python3 - "$work/search.json" "$work/jump.json" <<'PY'
import json, sys
for name in sys.argv[1:]:
    for r in json.load(open(name))["results"]:
        print("%-15s median %8.2f ms" % (r["command"], r["median"] * 1000))
PY
