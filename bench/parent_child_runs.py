#!/usr/bin/env python3
"""Starts pairs of runs at once, one over a tree and one over a directory in
it, each with its own value for the keyword that fills the same outputs, and
counts the outputs that end up holding neither run's whole text, and the
pairs that leave some outputs with one run's text and some with the other's.
The promise is none of either: a run excludes every run over a directory
above or below its start, so one of the two writes all its outputs after the
other.

Usage: bench/parent_child_runs.py --binary build/release/fillwright [--pairs 20]
Runs the pairs in the default mode and again with --atomic."""

import argparse
import os
import subprocess
import sys
import tempfile

TEMPLATES = 8
LINES = 40000


def expected(value):
    return "".join(f"{value} line {n}\n" for n in range(LINES))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--pairs", type=int, default=20)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    status = 0
    with tempfile.TemporaryDirectory(prefix="fillwright-pairs-") as work:
        sub = os.path.join(work, "tree", "sub")
        os.makedirs(sub)
        text = "".join(f"$(WHO) line {n}\n" for n in range(LINES))
        for t in range(TEMPLATES):
            with open(os.path.join(sub, f"out{t}.pre"), "w") as f:
                f.write(text)
        open(os.path.join(work, "subs"), "w").close()
        for mode in ([], ["--atomic"]):
            mixed = 0
            interleaved = 0
            for pair in range(args.pairs):
                # Values of different lengths, new for each pair, so that
                # every output changes through its whole length.
                values = {"tree": f"parent{pair}", "tree/sub": f"c{pair}"}
                runs = [subprocess.Popen([binary, start, "subs", "-WHO=" + value,
                                          "-FQDN=alpha.example.org"] + mode,
                                         cwd=work, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
                        for start, value in values.items()]
                for run in runs:
                    run.wait()
                whole = {expected(value) for value in values.values()}
                found = set()
                for t in range(TEMPLATES):
                    with open(os.path.join(sub, f"out{t}")) as f:
                        found.add(f.read())
                mixed += len(found - whole)
                interleaved += len(found & whole) > 1
            name = " ".join(mode) or "default"
            print(f"{name}: pairs: {args.pairs}, outputs: {args.pairs * TEMPLATES}, "
                  f"mixed outputs: {mixed}, pairs with outputs of both runs: {interleaved}")
            if mixed or interleaved:
                status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
