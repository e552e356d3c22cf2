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
var __zub_jumping = $false

# elvish runs nothing when it exits: the helper removes the directories of ended shells.
fn __zub_mkdir {
    set __zub_dir = ''
    try {
        set __zub_dir = (e:sh $__zub_lib/zub-helper.sh private e $pid)
    } catch {
        set __zub_dir = ''
    }
}
__zub_mkdir

fn zub {|@args|
    var prev = ''
    var user-go = ''
    var no-go = $false
    # Only an exact -G followed by a plain word names a go-script directory.
    for arg $args {
        if (str:has-prefix $arg -GN) {
            set no-go = $true
        } elif (or (str:has-prefix $arg -) (str:has-prefix $arg +) (str:has-prefix $arg =)) {
        } elif (eq $prev -G) {
            set user-go = $arg
        }
        set prev = $arg
    }
    if $no-go {
        e:zub $@args
        return
    }

    # An option that ends the run before the -G is read writes no path; an old one left
    # in place must not be followed.
    var side = ''
    var failure = $nil
    tmp E:ZUB_GO_RAW = 1
    if (not-eq $user-go '') {
        set side = $user-go/zubgo.path
        if (path:is-regular &follow-symlink=$false $side) {
            print '' > $side
        }
        try { e:zub $@args } catch e { set failure = $e }
    } else {
        if (or (eq $__zub_dir '') (not (path:is-dir $__zub_dir))) {
            __zub_mkdir
            if (eq $__zub_dir '') {
                fail 'zub: cannot make a temporary directory'
            }
        }
        set side = $__zub_dir/zubgo.path
        print '' > $side
        try { e:zub -G $__zub_dir $@args } catch e { set failure = $e }
    }

    if (path:is-regular $side) {
        var target = (slurp < $side)
        # The path ends at its NUL; a file without one was not written by the program.
        if (str:has-suffix $target "\x00") {
            set target = (str:trim-suffix $target "\x00")
            if (not (str:has-prefix $target /)) {
                set target = ./$target
            }
            if (path:is-dir $target) {
                # The program counts the visit itself; the directory hook, when there, must not.
                set __zub_jumping = $true
                try { cd $target } finally { set __zub_jumping = $false }
            } elif (eq $failure $nil) {
                fail 'zub: cannot change to '$target
            }
        } elif (and (not-eq $target '') (eq $failure $nil)) {
            fail 'zub: unexpected go path file, directory not changed'
        }
    }
    if (not-eq $failure $nil) {
        fail $failure
    }
}

# The options that fit the word being completed; the directories matching a fragment are
# whole paths, which elvish's prefix matching would hide, so they are not offered.
fn __zub_complete {|@words|
    var word = $words[-1]
    if (or (str:has-prefix $word -) (str:has-prefix $word +) (str:has-prefix $word =)) {
        for o [-a -aa -A -b -c -d -e -ee -E -f +f -g -ga -gc -gd -G -GN -h --help -i +i -j -K -k -l -L -m -M -n +n -N -o -od -q -r -rmtree -s -S +S -u +u -v --verbose -V --version -w -x -xf -z - + =] {
            if (str:has-prefix $o $word) { put $o }
        }
    }
}
