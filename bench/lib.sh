# shellcheck shell=sh
# Helpers the benchmark scripts share; sourced, not run.

# bench_need COMMAND PACKAGE: installs the Debian package when COMMAND is missing.
bench_need() {
    command -v "$1" >/dev/null 2>&1 && return 0
    bench_sudo=""
    [ "$(id -u)" -ne 0 ] && bench_sudo="sudo"
    echo "installing $2" >&2
    $bench_sudo apt-get install -y -qq --no-install-recommends "$2" >/dev/null ||
        { $bench_sudo apt-get update -qq && $bench_sudo apt-get install -y -qq \
            --no-install-recommends "$2" >/dev/null; }
}

# bench_tools: hyperfine for the times, GNU time for the peak memory.
bench_tools() {
    bench_need python3 python3
    bench_need hyperfine hyperfine
    [ -x /usr/bin/time ] || bench_need /usr/bin/time time
}

# bench_zub PATH: prints PATH made absolute, or fails when it is no executable.
bench_zub() {
    [ -x "$1" ] || { echo "no zub binary at $1 (build first, or pass its path)" >&2; return 1; }
    echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
}

# bench_peak COMMAND...: peak resident memory of one run, in KiB; its output is dropped.
bench_peak() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null |
        sed -n 's/.*Maximum resident set size (kbytes): //p'
}

# bench_program BUILD_DIR NAME: builds bench/NAME.cpp in BUILD_DIR (configured with
# ZUB_BENCH on, which adds the benchmark programs and changes nothing else) and prints the
# path of the program.
bench_program() {
    bench_root=$(cd "$(dirname "$0")/.." && pwd)
    cmake -S "$bench_root" -B "$1" -DZUB_BENCH=ON >/dev/null
    cmake --build "$1" --target "bench_$2" >/dev/null
    echo "$1/bench/$2"
}
