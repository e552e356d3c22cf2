#!/bin/sh
# The Debian package that cpack makes from this build: its control fields, Depends naming
# the package of every library the binary loads, the exact list of files with their owners
# and modes, and a binary that runs from the package unpacked into a scratch root, with
# the prefix it was built for. Then the system package built from the same source as the
# README says goes through lintian.
#
# usage: deb_test.sh BUILD_DIR PREFIX VERSION HOMEPAGE SOURCE_DIR
set -eu
build=$1 prefix=$2 version=$3 homepage=$4 source=$5

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps dpkg-parsechangelog ldd lintian readelf gzip; do
    command -v "$tool" >/dev/null || { echo "missing $tool (tools/deps test installs it)"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/zubdeb.XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
set -- "$work"/out/zub_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then echo "expected one zub_*.deb, found: $*"; exit 1; fi
deb=$1

failed=0
fail() { echo "FAIL: $*"; failed=1; }
field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
    [ "$(field "$1")" = "$2" ] || fail "$1 is '$(field "$1")', expected '$2'"
}

# Control fields
expect_field Package zub
expect_field Version "$version"
expect_field Architecture "$(dpkg --print-architecture)"
expect_field Section utils
expect_field Homepage "$homepage"
field Maintainer | grep -Eq '^[^<]+ <[^@ ]+@[^> ]+>$' || fail "Maintainer '$(field Maintainer)'"
summary=$(field Description | head -n 1)
[ -n "$summary" ] || fail "Description has no summary line"
[ "$(field Description | wc -l)" -gt 1 ] || fail "Description has no long text"
field Description | awk 'length > 80 { bad = 1 } END { exit bad }' ||
    fail "Description has lines over 80 columns"

# Depends: the package of every shared library the binary loads, whatever curses it is.
depends=$(field Depends)
for lib in $(ldd "$build/src/zub" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }'); do
    owner=$(dpkg -S "$lib" 2>/dev/null || dpkg -S "$(readlink -f "$lib")" 2>/dev/null ||
            dpkg -S "/usr$lib" 2>/dev/null || dpkg -S "${lib#/usr}" 2>/dev/null || true)
    pkg=${owner%%:*}
    [ -n "$pkg" ] || { fail "no package owns $lib"; continue; }
    echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$pkg" ||
        fail "Depends '$depends' lacks $pkg, which holds $lib"
done

# The files, with owners and modes; the configuration directory of the prefix /usr is /etc
p=".${prefix%/}"
etc="$p/etc"
[ "${prefix%/}" = /usr ] && etc=./etc
{
    printf '%s\n' "-rwxr-xr-x root/root $p/bin/zub" \
        "-rwxr-xr-x root/root $p/bin/zub-shell-init" \
        "-rwxr-xr-x root/root $p/bin/zub-watch" \
        "-rw-r--r-- root/root $p/share/bash-completion/completions/zub" \
        "-rw-r--r-- root/root $p/share/doc/zub/changelog.gz" \
        "-rw-r--r-- root/root $p/share/doc/zub/copyright" \
        "-rw-r--r-- root/root $p/share/fish/vendor_completions.d/zub.fish" \
        "-rw-r--r-- root/root $p/share/man/man1/zub.1.gz" \
        "-rw-r--r-- root/root $p/share/man/man1/zub-shell-init.1.gz" \
        "-rw-r--r-- root/root $p/share/man/man1/zub-watch.1.gz" \
        "-rw-r--r-- root/root $p/share/systemd/user/zub-scan.service" \
        "-rw-r--r-- root/root $p/share/systemd/user/zub-scan.timer" \
        "-rw-r--r-- root/root $p/share/systemd/user/zub-watch.service" \
        "-rw-r--r-- root/root $p/share/zub/zub-scan.cron" \
        "-rw-r--r-- root/root $p/share/zsh/site-functions/_zub" \
        "-rw-r--r-- root/root $etc/zub/exclude"
    for f in _zub zub-completion.bash zub-completion.fish zub.bash zub.fish zub.sh zub.zsh \
        zub.tcsh zub-jump.tcsh zub-helper.sh zub.elv zub.xsh zub-hook.bash zub-hook.zsh \
        zub-hook.fish zub-hook.sh zub-hook.tcsh zub-hook.elv zub-hook.xsh; do
        echo "-rw-r--r-- root/root $p/share/zub/$f"
    done
    for po in "$source"/po/*.po; do
        lang=$(basename "$po" .po)
        echo "-rw-r--r-- root/root $p/share/locale/$lang/LC_MESSAGES/zub.mo"
    done
} | sort >"$work/expected"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort >"$work/actual"
diff "$work/expected" "$work/actual" >"$work/files.diff" ||
    { fail "file list differs (< expected, > in the package):"; cat "$work/files.diff"; }
dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root")' >"$work/dirs"
[ ! -s "$work/dirs" ] || { fail "directories not root-owned 0755:"; cat "$work/dirs"; }

# Unpacked into a scratch root, the binary runs and looks for its catalogues where the
# package puts them, and zub-shell-init finds the shell files beside its own place.
dpkg -x "$deb" "$work/root"
root_zub="$work/root/${prefix#/}/bin/zub"
if env -i HOME="$work" LC_ALL=C PATH=/usr/bin:/bin "$root_zub" -V >"$work/version" 2>&1; then
    head -n 1 "$work/version" | grep -q "^zub $version (" ||
        fail "zub -V says '$(head -n 1 "$work/version")'"
    grep -qx "LOCALEDIR=${prefix%/}/share/locale" "$work/version" ||
        fail "zub -V: $(grep LOCALEDIR "$work/version"), not the package's catalogue directory"
else
    fail "the unpacked zub -V failed:"
    cat "$work/version"
fi
# The system's exclude file is the one the unpacked program uses, and dpkg keeps a change
# of it across upgrades when it lies in /etc.
grep -qx "Exclude file: $work/root/${etc#./}/zub/exclude" "$work/version" ||
    fail "zub -V names no exclude file of the package: $(grep -i exclude "$work/version")"
case $etc in
./etc) dpkg-deb -I "$deb" conffiles | grep -qx /etc/zub/exclude ||
    fail "/etc/zub/exclude is no conffile" ;;
esac
if ! "$work/root/${prefix#/}/bin/zub-shell-init" bash >"$work/init" 2>&1 ||
    ! grep -q '^zub()' "$work/init"; then
    fail "the unpacked zub-shell-init bash printed no function:"
    cat "$work/init"
fi

# The compressed pages and changelog are whole, and the changelog's latest entry is this
# version.
for f in share/man/man1/zub.1.gz share/man/man1/zub-shell-init.1.gz share/man/man1/zub-watch.1.gz share/doc/zub/changelog.gz; do
    gzip -t "$work/root/${prefix#/}/$f" 2>/dev/null || fail "$f is not a whole gzip file"
done
gzip -dc "$work/root/${prefix#/}/share/doc/zub/changelog.gz" >"$work/changelog" 2>/dev/null || true
logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1) || logged="unreadable: $logged"
[ "$logged" = "$version" ] || fail "the changelog's latest entry is $logged, not $version"

# The package that the README says to build for a system (/usr, Release) passes lintian
# with no error and no warning, and its binary carries Debian's hardening.
if ! { cmake -S "$source" -B "$work/release" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr -DZUB_TESTS=OFF &&
    cmake --build "$work/release" -j 4 &&
    cpack --config "$work/release/CPackConfig.cmake" -G DEB -B "$work/release/out"; } \
    >"$work/release.log" 2>&1; then
    cat "$work/release.log"
    fail "the release package was not built"
    exit 1
fi
set -- "$work"/release/out/zub_*.deb
release_deb=$1
# Its findings go to stdout; as root it also warns on stderr that it runs as root.
if ! lintian --fail-on error,warning --display-info "$release_deb" >"$work/lintian" 2>&1 ||
    grep -Eq '^[EW]: ' "$work/lintian"; then
    fail "lintian reports errors or warnings:"
    cat "$work/lintian"
fi
dpkg -x "$release_deb" "$work/release/root"
bin="$work/release/root/usr/bin/zub"
readelf -h "$bin" | grep -q 'Type: *DYN' || fail "zub is not position-independent"
readelf -d "$bin" | grep -q 'FLAGS_1.*NOW.*PIE' || fail "zub is not linked -z now as a PIE"
readelf -lW "$bin" | grep -q GNU_RELRO || fail "zub has no read-only relocations"
readelf --dyn-syms -W "$bin" | grep -q ' __stack_chk_fail' || fail "zub has no stack protector"
readelf --dyn-syms -W "$bin" | grep -q ' __[a-z]*printf_chk' || fail "zub's libc calls are unchecked"

[ "$failed" -eq 0 ] && echo "package $(basename "$deb") is complete"
exit "$failed"
