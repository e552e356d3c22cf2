#!/usr/bin/env python3
"""Times `zub -od` searches of two zub binaries on one generated whole-disk tree file,
taking turns run by run (A B, B A, A B, ...), so that a busy machine slows both alike; a
side-by-side hyperfine run times one command's runs all together. Prints the medians and
the ratio of B to A for each search.

usage: alternate.py A_BINARY B_BINARY [-n DIRECTORIES] [-r RUNS]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
parser = argparse.ArgumentParser()
parser.add_argument("a")
parser.add_argument("b")
parser.add_argument("-n", type=int, default=1000000, help="lines of the tree file")
parser.add_argument("-r", type=int, default=150, help="runs of each binary per search")
args = parser.parse_args()

with tempfile.TemporaryDirectory(prefix="zubbench.") as home:
    subprocess.run([sys.executable, os.path.join(here, "gen_treefile.py"),
                    os.path.join(home, "treedata.zub"), "-n", str(args.n)], check=True,
                   stdout=subprocess.DEVNULL)
    # zub reads nothing but its own home; keep the rest of the environment out of it.
    env = {"HOME": home, "LC_ALL": "C", "PATH": "/usr/bin:/bin"}
    binaries = [os.path.abspath(args.a), os.path.abspath(args.b)]
    print("%-11s %10s %10s  %s" % ("search", "A ms", "B ms", "B/A"))
    for query in ("arch_posix", "src", "s?c*"):
        times = ([], [])
        for i in range(2 * args.r):
            which = (i + i // 2) % 2  # A B B A A B B A ...
            start = time.perf_counter()
            subprocess.run([binaries[which], "-od", query], env=env, stdout=subprocess.DEVNULL,
                           check=True)
            times[which].append(time.perf_counter() - start)
        a, b = (statistics.median(t) * 1000 for t in times)
        print("%-11s %10.2f %10.2f  %.3f" % (query, a, b, b / a))
