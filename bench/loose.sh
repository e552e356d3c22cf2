#!/bin/sh
# Times the looser second try on a whole-disk tree file: a fragment that the usual search
# answers, beside fragments that it does not answer and that fall through to the looser
# try (one it answers, one it does not), with wc as the floor. With ZUB_REF naming a binary
# without the looser try, that binary runs the falling fragments too, for the cost of the
# usual search alone.
#
# usage: bench/loose.sh [ZUB_BINARY] [DIRECTORIES]
#   ZUB_BINARY   default: build/src/zub of this checkout, or $ZUB
#   DIRECTORIES  lines of the tree file, default 1000000
# Installs hyperfine and GNU time (/usr/bin/time) when they are missing.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
zub=${1:-${ZUB:-$here/../build/src/zub}}
lines=${2:-1000000}

# lib.sh is checked on its own.
# shellcheck source=lib.sh disable=SC1091
. "$here/lib.sh"
bench_tools
zub=$(bench_zub "$zub")
ref=${ZUB_REF:+$(bench_zub "$ZUB_REF")}

work=$(mktemp -d "${TMPDIR:-/tmp}/zubbench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
python3 "$here/gen_treefile.py" "$work/treedata.zub" -n "$lines"
tree="$work/treedata.zub"
run() { echo "env -i HOME=$work LC_ALL=${LOCALE:-C} PATH=/usr/bin:/bin $1 -od $2"; }

echo "tree file: $(wc -l <"$tree") lines, $(wc -c <"$tree") bytes"
for q in lexer core/exer qqzz/zzqq; do
    echo "matches of $q: $(env -i HOME="$work" LC_ALL=C "$zub" -od "$q" | wc -l)"
done

set -- -n wc "wc -l $tree" -n usual "$(run "$zub" lexer)" \
    -n looser-found "$(run "$zub" core/exer)" -n looser-none "$(run "$zub" qqzz/zzqq)"
[ -n "$ref" ] && set -- "$@" -n ref-found "$(run "$ref" core/exer)" \
    -n ref-none "$(run "$ref" qqzz/zzqq)"
# Output goes through a pipe: a dump to /dev/null is not what users see.
hyperfine -N -i --output=pipe --warmup 3 --min-runs 20 --export-json "$work/times.json" \
    "$@" >/dev/null

python3 - "$work/times.json" <<'PY'
import json, sys
runs = {r["command"]: r["median"] * 1000 for r in json.load(open(sys.argv[1]))["results"]}
print("%-13s %10s  %s" % ("command", "median ms", "x wc"))
for name, ms in runs.items():
    print("%-13s %10.1f  %.2f" % (name, ms, ms / runs["wc"]))
PY
echo "peak RSS, KiB: usual $(bench_peak env -i HOME="$work" LC_ALL=C "$zub" -od lexer)" \
     " looser $(bench_peak env -i HOME="$work" LC_ALL=C "$zub" -od core/exer)"
