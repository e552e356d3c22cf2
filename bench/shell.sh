#!/bin/sh
# Times a jump through each shell integration against the program alone, on a tree file
# of 100k directories: each command makes JUMPS jumps in one shell, so that the shell's
# start-up and the integration's one-time set-up are shared out over them.
#
# usage: bench/shell.sh [ZUB_BINARY] [DIRECTORIES] [JUMPS]
#   ZUB_BINARY   default: build/src/zub of this checkout, or $ZUB
#   DIRECTORIES  lines of the tree file, default 100000
#   JUMPS        jumps per command, default 50
# Environment: RUNS (hyperfine's minimum runs, default 20); SHELLS, the shells to time
# (default all there are); FLOOR=1 adds a row "SHELL floor" per shell: the same loop
# calling the program directly, without the integration, which tells the shell's own cost
# from the integration's.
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
# Each command runs with only these variables, as in the other benchmarks: some shells
# (xonsh) spend time on every variable and every PATH directory at every command, which
# would measure the caller's environment instead of the integration.
run="env -i HOME=$work ZUBHOME=$work LC_ALL=C TMPDIR=${TMPDIR:-/tmp} PATH=$work/bin:/usr/bin:/bin"
loop=$(seq "$jumps" | tr '\n' ' ')
set -- --warmup 3 --min-runs "${RUNS:-20}" -N
set -- "$@" -n "alone (sh)" "$run sh -c 'for i in $loop; do zub -q -G $work/go benchjumpdir; done'"
# wanted SHELL: whether SHELL is to be timed and is there.
wanted() {
    case " ${SHELLS:-$1} " in *" $1 "*) ;; *) return 1 ;; esac
    command -v "$1" >/dev/null 2>&1
}
floor=${FLOOR:-0}
for shell in bash zsh dash mksh ksh93 yash; do
    wanted "$shell" || continue
    init=$shell
    case $shell in bash | zsh) ;; *) init='sh' ;; esac
    set -- "$@" -n "$shell" "$run $shell -c 'eval \"\$(zub-shell-init $init)\"; for i in $loop; do zub -q benchjumpdir; done'"
    [ "$floor" != 1 ] ||
        set -- "$@" -n "$shell floor" "$run $shell -c 'for i in $loop; do zub -q -G $work/go benchjumpdir; done'"
done
if wanted fish; then
    set -- "$@" -n fish "$run fish --no-config -c 'zub-shell-init fish | source; for i in (seq $jumps); zub -q benchjumpdir; end'"
    [ "$floor" != 1 ] ||
        set -- "$@" -n "fish floor" "$run fish --no-config -c 'for i in (seq $jumps); zub -q -G $work/go benchjumpdir; end'"
fi
if wanted tcsh; then
    # tcsh knows an alias only on the lines after the one that defines it.
    # shellcheck disable=SC2016 # tcsh code, written as it is
    printf '%s\n' 'eval "`zub-shell-init tcsh`"' "foreach i (\`seq $jumps\`)" 'zub -q benchjumpdir' end >"$work/jumps.tcsh"
    set -- "$@" -n tcsh "$run tcsh -f $work/jumps.tcsh"
    printf '%s\n' "foreach i (\`seq $jumps\`)" "zub -q -G $work/go benchjumpdir" end >"$work/floor.tcsh"
    [ "$floor" != 1 ] || set -- "$@" -n "tcsh floor" "$run tcsh -f $work/floor.tcsh"
fi
if wanted elvish; then
    set -- "$@" -n elvish "$run elvish -norc -c 'eval (zub-shell-init elvish | slurp)\"for i [(range $jumps)] { zub -q benchjumpdir }\"'"
    [ "$floor" != 1 ] ||
        set -- "$@" -n "elvish floor" "$run elvish -norc -c 'for i [(range $jumps)] { zub -q -G $work/go benchjumpdir }'"
fi
if wanted xonsh; then
    # shellcheck disable=SC2016 # xonsh code, written as it is
    printf '%s\n' 'execx($(zub-shell-init xonsh))' "for i in range($jumps):" '    zub -q benchjumpdir' '' >"$work/jumps.xsh"
    set -- "$@" -n xonsh "$run xonsh --no-rc $work/jumps.xsh"
    printf '%s\n' "for i in range($jumps):" "    zub -q -G $work/go benchjumpdir" '' >"$work/floor.xsh"
    [ "$floor" != 1 ] || set -- "$@" -n "xonsh floor" "$run xonsh --no-rc $work/floor.xsh"
fi
hyperfine "$@"
