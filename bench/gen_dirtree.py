#!/usr/bin/env python3
"""Builds a deterministic directory tree for timing the disk scan.

    gen_dirtree.py ROOT [DIRS]

ROOT is created (it must not exist yet) and filled with about DIRS directories (default
100000): a breadth-first tree with a fan-out between 1 and 12 and at most 9 levels, every
twentieth name beginning with a dot, one empty file for each directory spread over about
half of them, and a symbolic link at ROOT/d0/loop back to ROOT, so that a walk that follows
links would never end.
"""
import os
import random
import sys


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip())
    root = sys.argv[1]
    want = int(sys.argv[2]) if len(sys.argv) == 3 else 100000
    if os.path.lexists(root):
        sys.exit(f"{root} exists already")
    rng = random.Random(4711)
    os.makedirs(root)
    made = 0
    files = 0
    level = [root]
    depth = 0
    while made < want and level and depth < 9:
        nxt = []
        for parent in level:
            if made >= want:
                break
            for _ in range(rng.randint(1, 12)):
                if made >= want:
                    break
                name = (".d%d" if made % 20 == 19 else "d%d") % made
                path = os.path.join(parent, name)
                os.mkdir(path)
                nxt.append(path)
                made += 1
                if rng.random() < 0.5:
                    for i in range(2):
                        open(os.path.join(path, "f%d.txt" % i), "w").close()
                        files += 1
        level = nxt
        depth += 1
    os.symlink(os.path.abspath(root), os.path.join(root, "d0", "loop"))
    print(f"{root}: {made + 1} directories, {files} files")


if __name__ == "__main__":
    main()
