#!/bin/sh
# What reading the settings costs a run: a jump with -c (no tree file read) and a search of
# a small tree file, in a home without settings files and in one with a settings file of
# every setting and comments, an exclude file and the data directory; and, with a
# reference binary, the same runs of that binary in the home without them.
#
# usage: bench/settings.sh [ZUB_BINARY] [REFERENCE_BINARY]
#   ZUB_BINARY        default: build/src/zub of this checkout, or $ZUB
#   REFERENCE_BINARY  optional: another zub, timed in the home without settings files
# Installs hyperfine and GNU time (/usr/bin/time) when they are missing.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
zub=${1:-${ZUB:-$here/../build/src/zub}}
ref=${2:-}

# lib.sh is checked on its own.
# shellcheck source=lib.sh disable=SC1091
. "$here/lib.sh"
bench_tools
zub=$(bench_zub "$zub")
[ -z "$ref" ] || ref=$(bench_zub "$ref")

work=$(mktemp -d "${TMPDIR:-/tmp}/zubbench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
bare="$work/bare" set="$work/set"
mkdir -p "$bare" "$set/.config/zub" "$set/.local/share/zub" "$work/target"
python3 "$here/gen_treefile.py" "$bare/treedata.zub" -n 10000
cp "$bare/treedata.zub" "$set/.local/share/zub/treedata.zub"
{
    for i in 1 2 3 4 5 6 7 8 9 10; do echo "# comment line $i"; done
    echo "ZUBSCANTHREADS=4"
    echo "ZUBSCANPSEUDO=0"
    echo "ZUBBAN=/mnt/backup;/media"
    echo "ZUBFILTER="
    echo "ZUBUSERSHOME=/home"
} >"$set/.config/zub/config"
cp "$here/../config/exclude" "$set/.config/zub/exclude"

run() { echo "env -i HOME=$1 LC_ALL=C PATH=/usr/bin:/bin $2"; }

set -- -n jump-bare "$(run "$bare" "$zub") -GN -c $work/target" \
    -n jump-settings "$(run "$set" "$zub") -GN -c $work/target" \
    -n search-bare "$(run "$bare" "$zub") -od boot" \
    -n search-settings "$(run "$set" "$zub") -od boot"
if [ -n "$ref" ]; then
    set -- "$@" -n jump-reference "$(run "$bare" "$ref") -GN -c $work/target" \
        -n search-reference "$(run "$bare" "$ref") -od boot"
fi
hyperfine -N --output=pipe --warmup 5 --min-runs 100 --export-json "$work/times.json" "$@" \
    >/dev/null

python3 - "$work/times.json" <<'PY'
import json, sys
rows = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
print("| command | median | mean ± sd |")
print("|---|---:|---:|")
for name, r in rows.items():
    print("| %s | %.2f ms | %.2f ± %.2f ms |" % (name, r["median"] * 1e3, r["mean"] * 1e3,
                                              r["stddev"] * 1e3))
PY
