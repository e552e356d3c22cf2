#!/bin/sh
# Times appending to one nameset (1,000,000 strings) and one dirnode (100,000 children),
# exact-realloc growth against the records. Usage: bench/record_growth.sh [build-dir] [n] [m]
# The program is built in build-dir by CMake (ZUB_BENCH).
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
# lib.sh is checked on its own.
# shellcheck source=lib.sh disable=SC1091
. "$here/lib.sh"
program=$(bench_program "$build" record_growth)
"$program" "${2:-1000000}" "${3:-100000}"
