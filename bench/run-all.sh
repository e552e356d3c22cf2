#!/bin/sh
# Command lines are kept as strings and split into words on purpose, as hyperfine splits them.
# shellcheck disable=SC2086
# Every tree-file benchmark in one run, each beside its floor and its peers, on generated
# whole-disk tree files of several sizes; prints one table of medians (hyperfine, warm
# cache), ratios to the floor and peak memory (GNU time).
#
# usage: bench/run-all.sh [-s SIZES] [-r RUNS] [ZUB_BINARY]
#   -s SIZES    comma-separated line counts, k and M allowed (default 10k,100k,1M,10M)
#   -r RUNS     least number of timed runs of each command (default 10, 3 from 10M lines on)
#   ZUB_BINARY  default: $ZUB, or build/src/zub of this checkout
#   ZUB_REF     path of a reference zub: its output on every benchmark file must be zub's,
#               byte for byte, or the script fails after the table
# The files go under ${TMPDIR:-/tmp} and are removed at the end; 10M lines take about 3 GB.
set -euf
here=$(cd "$(dirname "$0")" && pwd)
# lib.sh is checked on its own.
# shellcheck source=lib.sh disable=SC1091
. "$here/lib.sh"

usage() { sed -n '/^# usage:/,/^# The files/s/^# \{0,1\}//p' "$0" >&2; exit 2; }
sizes=10k,100k,1M,10M
runs=""
while getopts s:r:h opt; do
    case $opt in
        s) sizes=$OPTARG ;;
        r) runs=$OPTARG ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -le 1 ] || usage
zub=$(bench_zub "${1:-${ZUB:-$here/../build/src/zub}}")
ref=""
[ -z "${ZUB_REF:-}" ] || ref=$(bench_zub "$ZUB_REF")
bench_tools

work=$(mktemp -d "${TMPDIR:-/tmp}/zubbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# A fragment found once at every size, as a typo-free name of a rarely used directory is.
rare=boot
# Every command starts from the same empty environment: no ZUB* variable, no locale.
clean="env -i LC_ALL=C PATH=/usr/bin:/bin"
peaks="$work/peaks.tsv"
: >"$peaks"
differ=0

lines_of() {
    case $1 in
        *[!0-9kM]* | '' | [kM]*) echo "bad size: $1" >&2; exit 2 ;;
        *k) echo $((${1%k} * 1000)) ;;
        *M) echo $((${1%M} * 1000000)) ;;
        *) echo "$1" ;;
    esac
}

# timed GROUP HYPERFINE-ARGS...: medians of one group into GROUP.json.
timed() {
    group=$1
    shift
    hyperfine -N --style none --warmup "$warmup" --min-runs "$min" \
        --export-json "$d/$group.json" "$@" >/dev/null 2>"$d/hyperfine.err" ||
        { cat "$d/hyperfine.err" >&2; exit 1; }
}

# peak GROUP NAME COMMAND...: one line of the peak-memory list.
peak() {
    group=$1 name=$2
    shift 2
    printf '%s\t%s\t%s\t%s\n' "$label" "$group" "$name" "$(bench_peak "$@")" >>"$peaks"
}

# same WHAT ARGS...: zub and the reference, with HOME=$d/home, print the same bytes.
same() {
    what=$1
    shift
    run_in "$d/home" "$ref" "$@" >"$d/ref.out"
    run_in "$d/home" "$zub" "$@" >"$d/new.out"
    verdict "$what" "$d/ref.out" "$d/new.out"
}

# run_in HOME BINARY ARGS...: its standard output and error, and its exit status if not 0.
run_in() {
    h=$1
    shift
    env -i HOME="$h" LC_ALL=C PATH=/usr/bin:/bin "$@" 2>&1 || echo "exit $?"
}

verdict() {
    if cmp -s "$2" "$3"; then
        echo "  $label: same output as the reference: $1"
    else
        echo "  $label: DIFFERENT output from the reference: $1"
        differ=1
    fi
    rm -f "$2" "$3"
}

for size in $(echo "$sizes" | tr , ' '); do
    lines=$(lines_of "$size")
    label=$size
    warmup=2 min=${runs:-10}
    [ "$lines" -lt 10000000 ] || { warmup=1 min=${runs:-3}; }
    d="$work/$size"
    mkdir -p "$d/home" "$d/rmhome" "$d/rm"
    tree="$d/home/treedata.zub"
    pristine="$d/pristine.zub"
    # The directory that -r removes sits in the middle of the file, as a real one would.
    victim="$d/rm/gone"
    python3 "$here/gen_treefile.py" "$d/gen.zub" -n "$lines"
    half=$((lines / 2))
    { head -n "$half" "$d/gen.zub"; echo "$victim"; tail -n +$((half + 1)) "$d/gen.zub"; } \
        >"$pristine"
    rm "$d/gen.zub"
    cp "$pristine" "$tree"
    echo "== $size: $(wc -l <"$tree") lines, $(wc -c <"$tree") bytes; warm-up $warmup," \
        "at least $min runs" >&2

    z="env -i HOME=$d/home LC_ALL=C PATH=/usr/bin:/bin $zub"
    zr="env -i HOME=$d/rmhome LC_ALL=C PATH=/usr/bin:/bin $zub"
    restore="cp $pristine $d/rmhome/treedata.zub"
    # Output goes through a pipe: grep stops at the first match when it sees /dev/null.
    timed search --output=pipe \
        -n "wc -l" "$clean wc -l $tree" \
        -n "grep -c /src\$" "$clean grep -c /src\$ $tree" \
        -n "zub -od $rare" "$z -od $rare" \
        -n "zub -od src" "$z -od src" \
        -n "zub -od 's?c*'" "$z -od s?c*"
    timed dump --output=pipe \
        -n "LC_ALL=C sort" "$clean sort $tree" \
        -n "zub -gd" "$z -gd"
    timed remove --output="$d/removed.out" \
        --prepare "sh -c '$restore && mkdir -p $victim'" -n "zub -r" "$zr -r $victim" \
        --prepare "true" -n "grep -v -F -x" "$clean grep -v -F -x $victim $pristine" \
        --prepare "cp $pristine $d/sed.zub" -n "sed -i" "$clean sed -i '\\|^$victim\$|d' $d/sed.zub"

    peak search "wc -l" $clean wc -l "$tree"
    peak search "grep -c /src\$" $clean grep -c '/src$' "$tree"
    peak search "zub -od $rare" $z -od "$rare"
    peak search "zub -od src" $z -od src
    peak search "zub -od 's?c*'" $z -od 's?c*'
    peak dump "LC_ALL=C sort" $clean sort "$tree"
    peak dump "zub -gd" $z -gd
    $restore
    mkdir -p "$victim"
    peak remove "zub -r" $zr -r "$victim"
    peak remove "grep -v -F -x" $clean grep -v -F -x "$victim" "$pristine"
    cp "$pristine" "$d/sed.zub"
    peak remove "sed -i" $clean sed -i "\\|^$victim\$|d" "$d/sed.zub"

    if [ -n "$ref" ]; then
        for fragment in "$rare" src 's?c*'; do same "-od $fragment" -od "$fragment"; done
        same "-gd" -gd
        for bin in ref new; do
            $restore
            mkdir -p "$victim"
            binary=$zub
            [ "$bin" = new ] || binary=$ref
            run_in "$d/rmhome" "$binary" -r "$victim" >"$d/$bin.out"
            cat "$d/rmhome/treedata.zub" >>"$d/$bin.out"
        done
        verdict "-r and the rewritten file" "$d/ref.out" "$d/new.out"
    fi
    for group in search dump remove; do
        mv "$d/$group.json" "$work/$size.$group.json"
    done
    rm -rf "$d"
done

python3 - "$work" "$peaks" "$sizes" <<'EOF'
import json, sys
work, peaks, sizes = sys.argv[1], sys.argv[2], sys.argv[3].split(",")
floors = {"search": "wc -l", "dump": "LC_ALL=C sort", "remove": "grep -v -F -x"}
rss = {}
for line in open(peaks):
    size, group, name, kib = line.rstrip("\n").split("\t")
    rss[size, group, name] = int(kib) / 1024
print("| lines | command | median | × floor | peak RSS |")
print("|---|---|---:|---:|---:|")
for size in sizes:
    for group in ("search", "dump", "remove"):
        results = json.load(open("%s/%s.%s.json" % (work, size, group)))["results"]
        median = {r["command"]: r["median"] for r in results}
        floor = median[floors[group]]
        for name, t in median.items():
            ratio = "floor" if name == floors[group] else "%.2f×" % (t / floor)
            mem = rss.get((size, group, name))
            mem = "" if mem is None else "%.1f MiB" % mem
            when = "%.1f ms" % (t * 1000) if t < 1 else "%.2f s" % t
            print("| %s | `%s` | %s | %s | %s |" % (size, name, when, ratio, mem))
EOF
[ "$differ" -eq 0 ] || { echo "zub's output differs from the reference's" >&2; exit 1; }
