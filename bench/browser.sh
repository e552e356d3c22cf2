#!/bin/sh
# Time to the first drawn screen of `zub -g` and to a select, and the cost of a search that
# finds nothing, on generated trees of 100,000 and 1,000,000 directories, in a private tmux.
# Usage: bench/browser.sh [build-dir]
set -eu
BUILD=${1:-build}
ZUB=$(cd "$BUILD" && pwd)/src/zub
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
SOCK=zubbench$$
T="tmux -L $SOCK -f /dev/null"
trap '$T kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
now() { date +%s%N; }
# waits until the screen holds $1; prints the milliseconds since $2
waitfor() {
    while ! $T capture-pane -p | grep -qF -- "$1"; do :; done
    echo $(( ($(now) - $2) / 1000000 ))
}
for n in ${SIZES:-100000 1000000}; do
    mkdir -p "$WORK/$n"
    python3 "$HERE/gen_treefile.py" "$WORK/$n/treedata.zub" -n "$n"
    start=$(now)
    $T new-session -d -x 120 -y 40 \
        "cd / && env HOME=$WORK/$n LC_ALL=C TERM=xterm $ZUB -g; echo BENCH-DONE; sleep 60"
    first=$(waitfor "= search forward" "$start")
    t=$(now); $T send-keys -l "/zzzzqqq"; search=$(waitfor "Search: /zzzzqqq" "$t")
    t=$(now); $T send-keys -l "?"; $T send-keys Escape; $T send-keys -l "?q"
    back=$(waitfor "Search: ?q" "$t")
    $T send-keys Escape
    t=$(now); $T send-keys -l G; $T send-keys -l k; last=$(waitfor "= search forward" "$t")
    t=$(now); $T send-keys Enter; sel=$(waitfor "BENCH-DONE" "$t")
    $T kill-server
    echo "$n dirs: first screen ${first} ms; search finding nothing ${search} ms (8 keys);" \
         "backward search ${back} ms; last+up ${last} ms; select ${sel} ms"
done
