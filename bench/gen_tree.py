#!/usr/bin/env python3
"""Writes a tree data file of about N directory lines shaped like a disk: a few wide
directories, most narrow, depth up to 9, every parent listed before its children.
Usage: gen_tree.py N [wide] > file   (wide: one directory gets N/2 children)."""
import random
import sys

def main():
    n = int(sys.argv[1])
    wide = len(sys.argv) > 2 and sys.argv[2] == "wide"
    rng = random.Random(42)
    letters = "abcdefghijklmnopqrstuvwxyz0123456789_-"
    out = sys.stdout
    count = 0

    def name():
        return "".join(rng.choice(letters) for _ in range(rng.randint(3, 12)))

    def walk(path, depth):
        nonlocal count
        if count >= n:
            return
        out.write(path + "\n")
        count += 1
        if depth >= 9:
            return
        kids = rng.choice([0, 0, 1, 2, 3, 5, 8, 20]) if depth > 1 else 30
        for _ in range(kids):
            if count >= n:
                return
            walk(path + "/" + name(), depth + 1)

    if wide:
        base = "/data/wide"
        out.write("/data\n" + base + "\n")
        count += 2
        for i in range(n // 2):
            out.write("%s/item%07d\n" % (base, i))
            count += 1
    while count < n:
        walk("/home/u" + name(), 1)

main()
