#!/bin/sh
# Times a jump through each shell integration against the program alone, on a tree file
# of 100k directories: each command makes JUMPS jumps in one shell, so that the shell's
# start-up and the integration's one-time set-up are shared out over them.
#
# usage: bench/shell.sh [ZUB_BINARY] [DIRECTORIES] [JUMPS]
#   ZUB_BINARY   default: build/src/zub of this checkout, or $ZUB
#   DIRECTORIES  lines of the tree file, default 100000
#   JUMPS        jumps per command, default 50
# Needs python3 and hyperfine; shells that are missing are left out.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
zub=${1:-${ZUB:-$here/../build/src/zub}}
lines=${2:-100000}
jumps=${3:-50}

for tool in python3 hyperfine; do
    command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$zub" ] || { echo "no zub binary at $zub" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zubbench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
python3 "$here/gen_treefile.py" "$work/treedata.zub" -n "$lines"
# The generated directories are not on the disk; the one jumped to must be.
mkdir -p "$work/target/benchjumpdir" "$work/go" "$work/bin"
printf '%s\n' "$work/target/benchjumpdir" >>"$work/treedata.zub"
ln -s "$(cd "$(dirname "$zub")" && pwd)/$(basename "$zub")" "$work/bin/zub"
ln -s "$here/../shell/zub-shell-init" "$work/bin/zub-shell-init"

export LC_ALL=C ZUBHOME="$work" HOME="$work" PATH="$work/bin:$PATH"
loop=$(seq "$jumps" | tr '\n' ' ')
set -- --warmup 3 --min-runs "${RUNS:-20}" -N
set -- "$@" -n "alone (sh)" "sh -c 'for i in $loop; do zub -q -G $work/go benchjumpdir; done'"
for shell in bash zsh dash mksh ksh93 yash; do
    command -v "$shell" >/dev/null 2>&1 || continue
    init=$shell
    case $shell in bash | zsh) ;; *) init='sh' ;; esac
    set -- "$@" -n "$shell" "$shell -c 'eval \"\$(zub-shell-init $init)\"; for i in $loop; do zub -q benchjumpdir; done'"
done
if command -v fish >/dev/null 2>&1; then
    set -- "$@" -n fish "fish --no-config -c 'zub-shell-init fish | source; for i in (seq $jumps); zub -q benchjumpdir; end'"
fi
if command -v tcsh >/dev/null 2>&1; then
    # tcsh knows an alias only on the lines after the one that defines it.
    # shellcheck disable=SC2016 # tcsh code, written as it is
    printf '%s\n' 'eval "`zub-shell-init tcsh`"' "foreach i (\`seq $jumps\`)" 'zub -q benchjumpdir' end >"$work/jumps.tcsh"
    set -- "$@" -n tcsh "tcsh -f $work/jumps.tcsh"
fi
if command -v elvish >/dev/null 2>&1; then
    set -- "$@" -n elvish "elvish -norc -c 'eval (zub-shell-init elvish | slurp)\"for i [(range $jumps)] { zub -q benchjumpdir }\"'"
fi
if command -v xonsh >/dev/null 2>&1; then
    # shellcheck disable=SC2016 # xonsh code, written as it is
    printf '%s\n' 'execx($(zub-shell-init xonsh))' "for i in range($jumps):" '    zub -q benchjumpdir' '' >"$work/jumps.xsh"
    set -- "$@" -n xonsh "xonsh --no-rc $work/jumps.xsh"
fi
hyperfine "$@"
