# zub for elvish: the program cannot change the shell's directory itself, so this function
# runs it with this shell's private go-script directory and then changes directory to the
# path the program left there. The program writes that path as raw bytes when ZUB_GO_RAW=1;
# it is read as data (elvish strings hold any bytes) and never run, so every name reaches
# `cd` unexpanded. A failed jump throws the program's own exception, with its exit status.
# zub-shell-init sets $__zub_lib, the directory of these scripts, before this.
# Enable with   eval (zub-shell-init elvish | slurp)   in ~/.config/elvish/rc.elv.
use path
use str

var __zub_dir = ''
var __zub_side = ''
var __zub_jumping = $false

# elvish runs nothing when it exits: the helper removes the directories of ended shells.
# Without a directory the side file's name stays empty, which cannot be opened.
fn __zub_mkdir {
    set __zub_dir = ''
    set __zub_side = ''
    try {
        set __zub_dir = (e:sh $__zub_lib/zub-helper.sh private e $pid)
        set __zub_side = $__zub_dir/zubgo.path
    } catch {
        set __zub_dir = ''
    }
}
__zub_mkdir

# Each output captured with ( ) costs elvish a pipe, more than all else a jump does here
# but the program: the common jump captures only the path file and the path in it, and
# compares words with __zub_same, which throws unless a and b are the same string (a
# failed lookup throws).
fn __zub_same {|a b| nop [&$a=$nil][$b] }

fn zub {|@args|
    var own = $false
    for arg $args {
        try { __zub_same $arg -G; set own = $true } catch { }
    }
    # Only an exact -G followed by a plain word names a go-script directory of the user's.
    # A -GN without one takes the common way: the program then writes nothing, whatever -G
    # comes before it.
    var user-go = ''
    if $own {
        set own = $false
        var prev = ''
        for arg $args {
            if (str:has-prefix $arg -GN) {
                e:zub $@args
                return
            } elif (or (str:has-prefix $arg -) (str:has-prefix $arg +) (str:has-prefix $arg =)) {
            } elif (eq $prev -G) {
                set own = $true
                set user-go = $arg
            }
            set prev = $arg
        }
    }

    # An option that ends the run before the -G is read writes no path; an old one left
    # in place must not be followed.
    var side = $__zub_side
    var failed = $false
    var failure = $nil
    tmp E:ZUB_GO_RAW = 1
    if $own {
        set side = $user-go/zubgo.path
        if (path:is-regular &follow-symlink=$false $side) {
            print '' > $side
        }
        try { e:zub $@args } catch e { set failed failure = $true $e }
    } else {
        # Emptying the file tells too whether the directory is there.
        try {
            print '' > $side
        } catch {
            __zub_mkdir
            if (eq $__zub_dir '') {
                fail 'zub: cannot make a temporary directory'
            }
            set side = $__zub_side
            print '' > $side
        }
        try { e:zub -G $__zub_dir $@args } catch e { set failed failure = $true $e }
    }

    var text = ''
    try { set text = (slurp < $side) } catch { }
    var target = (str:trim-suffix $text "\x00")
    var jump = $true
    try {
        # The path ends at its NUL; a file without one was not written by the program.
        __zub_same $target"\x00" $text
    } catch {
        set jump = $false
        if (and (not-eq $text '') (not $failed)) {
            fail 'zub: unexpected go path file, directory not changed'
        }
    }
    if $jump {
        # A relative path is taken from where the shell is; an empty one leads nowhere. The
        # program counts the visit itself; the directory hook, when there, must not.
        set __zub_jumping = $true
        try {
            cd $target
        } catch {
            if (and (not-eq $target '') (not $failed)) {
                fail 'zub: cannot change to '$target
            }
        } finally {
            set __zub_jumping = $false
        }
    }
    if $failed {
        fail $failure
    }
}

# The options that fit the word being completed; the directories matching a fragment are
# whole paths, which elvish's prefix matching would hide, so they are not offered.
fn __zub_complete {|@words|
    var word = $words[-1]
    if (or (str:has-prefix $word -) (str:has-prefix $word +) (str:has-prefix $word =)) {
        for o [-a -aa -A -b -c -d -e -ee -E -f +f -g -ga -gc -gd -G -GN -h --help -i +i -j -K -k -l -L -m -M -n +n -N -o -od -p -q -r -rmtree -s -S +S -u +u -v --verbose -V --version -w -x -xf -z - + =] {
            if (str:has-prefix $o $word) { put $o }
        }
    }
}
