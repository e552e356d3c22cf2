#!/usr/bin/env python3
"""Writes a tree data file that looks like a whole disk: system directories, home
directories with many projects (deep source trees, package folders with wide fan-out,
version-control object folders), names with spaces and upper case, and the usual repeated
names (src, lib, test, ...). The same seed always gives the same file.

usage: gen_treefile.py OUTPUT [-n DIRECTORIES] [--seed N]
"""
import argparse
import random
import sys

WORDS = """
core util utils common base api app server client net http io fs db sql cache auth user
users admin config settings model models view views controller service services handler
handlers parser lexer ast codegen runtime vm gc alloc memory thread sync async event events
queue log logging trace metrics stats report reports render graphics image images audio
video media font fonts text string strings math geometry physics input output widget
widgets layout style theme themes plugin plugins extension ext module modules package
packages tool tools script scripts helper helpers internal impl detail platform posix win32
linux darwin arch x86 arm crypto hash compress zip json xml yaml proto rpc grpc web www
static public assets resources res data schema migrations fixtures mock mocks bench
benchmark benchmarks example examples sample samples demo tutorial guide manual checks
proofs unit integration e2e regress cmd bin sbin share man locale po i18n l10n
""".split()

PACKAGES = """
react lodash express chalk debug commander yargs minimist semver glob rimraf mkdirp uuid
moment axios request async underscore bluebird q colors through2 readable-stream
inherits safe-buffer string_decoder core-util-is isarray process-nextick-args util-deprecate
webpack babel-core babel-runtime typescript eslint prettier jest mocha chai sinon nyc
postcss autoprefixer sass less vue angular rxjs zone.js tslib core-js regenerator-runtime
acorn esprima estraverse esutils source-map buffer events punycode querystring url path
ms balanced-match brace-expansion concat-map minimatch once wrappy fs.realpath
inflight graceful-fs signal-exit which isexe cross-spawn execa get-stream npm-run-path
""".split()

SPACED = ["My Documents", "Program Files", "New Folder", "New Folder (2)", "Old Stuff",
          "Screen Shots", "Saved Games", "Tax Returns 2019", "Project Notes", "Backup Copy",
          "Music Library", "Photo Album", "Work In Progress", "To Sort"]

UPPER = ["README", "CMakeFiles", "Build", "Debug", "Release", "Docs", "Include", "Source",
         "Tests", "LICENSES", "Makefiles", "DATA", "Config", "Resources", "Windows",
         "Temp", "Users", "System32", "SysWOW64", "Fonts", "INF", "Logs"]


class Gen:
    def __init__(self, out, limit, seed):
        self.out = out
        self.limit = limit
        self.count = 0
        self.rnd = random.Random(seed)

    def full(self):
        return self.count >= self.limit

    def emit(self, path):
        if self.full():
            return False
        self.out.write(path + "\n")
        self.count += 1
        return True

    def word(self):
        r = self.rnd.random()
        if r < 0.03:
            return self.rnd.choice(SPACED)
        if r < 0.08:
            return self.rnd.choice(UPPER)
        w = self.rnd.choice(WORDS)
        r = self.rnd.random()
        if r < 0.08:
            return w.capitalize()
        if r < 0.14:
            return w + "_" + self.rnd.choice(WORDS)
        if r < 0.18:
            return w + str(self.rnd.randint(1, 9))
        return w

    def code_tree(self, path, depth):
        """Nested modules of a source tree."""
        if depth <= 0 or self.full():
            return
        seen = set()
        for _ in range(self.rnd.randint(1, 5 if depth > 2 else 7)):
            name = "src" if self.rnd.random() < 0.0095 else self.word()
            if name in seen:
                continue
            seen.add(name)
            p = path + "/" + name
            if not self.emit(p):
                return
            if self.rnd.random() < 0.55:
                self.code_tree(p, depth - 1)

    def project(self, path, depth=0):
        if not self.emit(path):
            return
        rnd = self.rnd
        if rnd.random() < 0.75:
            self.emit(path + "/src")
            self.code_tree(path + "/src", rnd.randint(2, 5))
        for name in ("lib", "test", "docs", "include", "build", "tools", "scripts"):
            if rnd.random() < 0.35:
                self.emit(path + "/" + name)
                self.code_tree(path + "/" + name, rnd.randint(0, 3))
        if depth == 0 and rnd.random() < 0.6:
            git = path + "/.git"
            self.emit(git)
            for sub in ("hooks", "info", "logs", "refs", "refs/heads", "refs/tags", "objects"):
                self.emit(git + "/" + sub)
            for obj in sorted(rnd.sample(range(256), rnd.randint(20, 200))):
                self.emit("%s/objects/%02x" % (git, obj))
        if depth < 3 and rnd.random() < (0.45 if depth == 0 else 0.15):
            nm = path + "/node_modules"
            self.emit(nm)
            pkgs = set()
            for _ in range(rnd.randint(5, 60 if depth == 0 else 8)):
                pkg = rnd.choice(PACKAGES)
                if rnd.random() < 0.1:
                    pkg = "@types/" + pkg
                if pkg not in pkgs:
                    pkgs.add(pkg)
                    self.package(nm + "/" + pkg, depth + 1)

    def package(self, path, depth):
        if not self.emit(path):
            return
        rnd = self.rnd
        for name in ("lib", "dist", "src", "test", "es", "cjs", "types"):
            if rnd.random() < (0.3 if name == "src" else 0.3):
                self.emit(path + "/" + name)
                self.code_tree(path + "/" + name, rnd.randint(0, 2))
        if depth < 3 and rnd.random() < 0.12:
            nm = path + "/node_modules"
            self.emit(nm)
            for pkg in dict.fromkeys(rnd.choice(PACKAGES) for _ in range(rnd.randint(1, 6))):
                self.package(nm + "/" + pkg, depth + 1)

    def system(self):
        for top in ("/bin", "/boot", "/etc", "/opt", "/usr", "/usr/include", "/usr/lib",
                    "/usr/share", "/usr/share/doc", "/usr/local", "/usr/local/src", "/var",
                    "/var/log", "/var/lib", "/tmp", "/home"):
            self.emit(top)
        for base in ("/etc", "/usr/include", "/usr/lib", "/usr/share", "/usr/share/doc",
                     "/var/lib", "/opt"):
            self.code_tree(base, 3)

    def run(self):
        rnd = self.rnd
        self.emit("/")
        self.system()
        used = set()
        users = ["me", "anna", "Bob", "build", "chris", "dana", "eve", "frank", "Guest"]
        while not self.full():
            user = rnd.choice(users)
            home = "/home/" + user
            area = rnd.choice(["projects", "work", "src", "code", "Documents", "git",
                               "My Documents", "Downloads", "repos", "Desktop"])
            name = self.word() + rnd.choice(["", "-" + rnd.choice(WORDS), "_v2", ".old", ""])
            path = "%s/%s/%s" % (home, area, name)
            while path in used:
                path += "-%d" % rnd.randint(2, 99)
            used.add(path)
            self.project(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("output")
    ap.add_argument("-n", type=int, default=1_000_000, help="number of directories")
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    with open(args.output, "w", newline="\n") as out:
        Gen(out, args.n, args.seed).run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
