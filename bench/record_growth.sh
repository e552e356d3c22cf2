#!/bin/sh
# Times appending to one nameset (1,000,000 strings) and one dirnode (100,000 children),
# exact-realloc growth against the records. Usage: bench/record_growth.sh [build-dir] [n] [m]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
out=${TMPDIR:-/tmp}/record_growth.$$
c++ -O2 -std=c++17 -I"$here/../src" -I"$build/generated-config" \
    "$here/record_growth.cpp" "$build/src/libzublib.a" -lncurses -o "$out"
"$out" "${2:-1000000}" "${3:-100000}"
rm -f "$out"
