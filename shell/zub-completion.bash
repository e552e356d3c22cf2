# Completion of zub's arguments in bash: options, option values, and directory fragments,
# which the program itself expands from its tree data (dump mode, no directory change).

_zub_complete() {
    local cur=$2 prev=$3 home
    local opts='-a -aa -A -b -c -d -e -ee -E -f +f -g -ga -gc -gd -G -GN -h --help -i +i
        -j -K -k -l -L -m -M -n +n -N -o -od -p -q -r -rmtree -s -S +S -u +u -v --verbose
        -V --version -w -x -xf -z - + ='
    COMPREPLY=()
    case $prev in
    -f | +f | -xf | -n | +n)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return 0
        ;;
    -A | -E | -S | +S | -G | -m | -M | -r | -rmtree | -x)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return 0
        ;;
    -d | -l | -u | +u | -z) return 0 ;;
    esac
    case $cur in
    [-+=]*)
        mapfile -t COMPREPLY < <(compgen -W "$opts" -- "$cur")
        return 0
        ;;
    '') return 0 ;;
    esac
    # Without a tree file the program would first scan the whole home directory. It lies
    # where the program keeps it: ZUBHOME, else the data directory when there is one.
    if [ -n "${ZUBHOME+set}" ]; then
        home=$ZUBHOME
    else
        case ${XDG_DATA_HOME-} in
        /*) home=$XDG_DATA_HOME/zub ;;
        *) home=${HOME-}/.local/share/zub ;;
        esac
        [ -d "$home" ] || home=${HOME-}
    fi
    [ -f "$home/treedata.zub" ] || return 0
    mapfile -t COMPREPLY < <(command zub -od -GN "$cur" </dev/null 2>/dev/null)
    # The matches are whole paths, not continuations of the fragment: their common
    # beginning would be a worse fragment, so the fragment stays among several matches
    # and they are listed in full. A single match is inserted, quoted.
    if [ "${#COMPREPLY[@]}" -gt 1 ]; then
        COMPREPLY+=("$cur")
    else
        compopt -o filenames 2>/dev/null
    fi
    return 0
}

complete -F _zub_complete zub
