# Completion of zub's arguments in fish: options, option values, and directory fragments,
# which the program itself expands from its tree data (dump mode, no directory change).

function __zub_prev_in
    set -l prev (commandline -opc)[-1]
    contains -- $prev $argv
end

function __zub_complete
    set -l tok (commandline -ct)
    if string match -qr -- '^[-+=]' $tok
        printf '%s\t%s\n' \
            -a 'Add current path to treefile' \
            -aa 'Add current and all parent paths to treefile' \
            -A 'Add tree from <path>' \
            -b 'Ban current path' \
            -c 'direct CD mode' \
            -d 'set <drive> for stack & go files (DOS)' \
            -e 'add current path to Extra treefile' \
            -ee 'add current and all parent paths to Extra treefile' \
            -E 'add tree from <path> to Extra treefile' \
            -f 'use extra treeFile' \
            +f 'add extra treeFile' \
            -g Graphics \
            -ga 'Graphics, alternative navigation' \
            -gc 'Graphics, centered' \
            -gd 'Graphics, dump tree' \
            -G 'set path Go-script' \
            -GN 'No Go-script' \
            -h 'show this Help' \
            --help 'show this Help' \
            -i 'Ignore case' \
            +i 'Regard case' \
            -j 'Just go mode' \
            -K Colors \
            -k 'Keep paths' \
            -l 'aLias current directory' \
            -L 'print software License' \
            -m 'Make <dir>, add to treefile' \
            -M 'Make <dir>, add to extra treefile' \
            -n 'use relative treefile in <path>' \
            +n 'add relative treefile in <path>' \
            -N 'use Numbers' \
            -o 'use stdOut' \
            -od 'dump matches' \
            -p 'Pick from the list, even for a clear favourite' \
            -q 'Quieter operation' \
            -r 'Remove <dir>' \
            -rmtree 'Remove <dir> recursive' \
            -s 'Scan disk from $HOME' \
            -S 'Scan disk from <path>' \
            +S 'Scan disk from <path>, create relative treefile' \
            -u 'use <user> treefile' \
            +u 'add <user> treefile' \
            -v 'Verbose operation' \
            --verbose 'Verbose operation' \
            -V 'print Version info' \
            --version 'print Version info' \
            -w 'Wild matching only' \
            -x 'eXclude <path> during disk scan' \
            -xf 'eXclude paths from <file>' \
            -z 'set max stack siZe' \
            - 'Push dir (# times)' \
            + 'Pop dir (# times)' \
            = 'Show stack'
        return
    end
    test -n "$tok"; or return
    # Without a tree file the program would first scan the whole home directory. It lies
    # where the program keeps it: ZUBHOME, else the data directory when there is one.
    set -l home
    if set -q ZUBHOME
        set home $ZUBHOME
    else
        if string match -q -- '/*' "$XDG_DATA_HOME"
            set home $XDG_DATA_HOME/zub
        else if set -q HOME
            set home $HOME/.local/share/zub
        end
        if not test -d "$home"; and set -q HOME
            set home $HOME
        end
    end
    test -f "$home/treedata.zub"; or return
    command zub -od -GN $tok </dev/null 2>/dev/null
end

complete -c zub -f
complete -c zub -n '__zub_prev_in -f +f -xf -n +n' -F
complete -c zub -n '__zub_prev_in -A -E -S +S -G -m -M -r -rmtree -x' \
    -a '(__fish_complete_directories (commandline -ct))'
# After the options whose values are neither files nor fragments nothing is offered.
complete -c zub \
    -n 'not __zub_prev_in -f +f -xf -n +n -A -E -S +S -G -m -M -r -rmtree -x -d -l -u +u -z' \
    -a '(__zub_complete)'
