#!/bin/sh
# Longer fuzzing runs than the tests make: bench/fuzz.sh [SECONDS] (default 300 a target).
# New inputs that reach new code are kept in fuzz/corpus/NAME.
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-300}"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DZUB_FUZZ=ON \
    -DZUB_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"
for seeds in fuzz/corpus/*; do
    name="$(basename "$seeds")"
    echo "== fuzz_$name for $seconds s"
    (cd "$(mktemp -d)" && "$OLDPWD/build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" \
        -timeout=10 "$OLDPWD/$seeds" </dev/null)
done
