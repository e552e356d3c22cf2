#!/bin/sh
# Runs one fuzz target for a bounded time on a scratch copy of its seed corpus.
# Usage: run-target.sh TARGET SEEDS SECONDS
set -eu
target="$1" seeds="$2" seconds="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cd "$work"
if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        "$work/corpus" "$seeds" </dev/null >"$work/log" 2>&1; then
    tail -60 "$work/log"
    for crash in "$work"/crash-* "$work"/timeout-* "$work"/leak-*; do
        [ -f "$crash" ] && echo "input: $(od -c "$crash" | head -5)"
    done
    exit 1
fi
grep -E '^#[0-9]+.*DONE' "$work/log" || tail -2 "$work/log"
