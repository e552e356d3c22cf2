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

# elvish cannot see who owns a file: test(1) looks, and throws when the answer is no. A
# private directory is one of this user's own, not a link: nobody else can have put
# anything into the one the helper made (0700). One that a cleaner removed and someone
# else made again under the same name is not. In it, the path file is our own regular
# file, not a link, or nothing.
fn __zub_check-private {|d f|
    e:test -d $d -a ! -h $d -a -O $d -a '(' ! -e $f -a ! -h $f -o -f $f -a ! -h $f -a -O $f ')'
}
# Throws unless $f is our own regular file, not a link, in the private directory $d.
fn __zub_check-own {|d f|
    e:test -d $d -a ! -h $d -a -O $d -a -f $f -a ! -h $f -a -O $f
}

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

    # Only a path this run wrote is followed: an option that ends the run before the -G is
    # read writes none, and a file that others could have put there is never read.
    var side = $__zub_side
    var failed = $false
    var failure = $nil
    var trusted = $false
    tmp E:ZUB_GO_RAW = 1
    if $own {
        set side = $user-go/zubgo.path
        # Removed, not emptied: where others may write, it could be a link by now.
        try { e:rm -f -- $side 2>$path:dev-null } catch { }
        try { e:zub $@args } catch e { set failed failure = $true $e }
        try { e:test -f $side -a ! -h $side -a -O $side; set trusted = $true } catch { }
    } else {
        # Anything but our own file in our own directory: a new directory. Emptying the
        # file tells too whether the directory is there.
        var fresh = $false
        try { __zub_check-private $__zub_dir $side } catch { set fresh = $true }
        if (not $fresh) {
            try { print '' > $side } catch { set fresh = $true }
        }
        if $fresh {
            __zub_mkdir
            if (eq $__zub_dir '') {
                fail 'zub: cannot make a temporary directory'
            }
            set side = $__zub_side
            print '' > $side
        }
        try { e:zub -G $__zub_dir $@args } catch e { set failed failure = $true $e }
        try { __zub_check-own $__zub_dir $side; set trusted = $true } catch { }
    }

    var text = ''
    if $trusted {
        try { set text = (slurp < $side) } catch { }
    }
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
