#!/usr/bin/env python3
"""Kills --all-or-nothing runs with SIGKILL at random moments and counts the
outputs they changed: with one bad template among 100 the run must change
none, however it ends. Prints the count (0 when the promise holds) and the
candidates left behind, which the next --atomic run removes.

  bench/kill_all_or_nothing.py --binary build/release/fillwright --kills 50
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TEMPLATES = 100
MARK = ".fillwright-tmp-"


def make_tree(root):
    for index in range(TEMPLATES):
        folder = os.path.join(root, f"d{index % 10}")
        os.makedirs(folder, exist_ok=True)
        # Some 200 KB each, so that a run lasts long enough to be cut short
        # while it writes.
        text = "".join(f"line {line} value $(V)\n" for line in range(8000))
        if index == TEMPLATES // 2:
            text += "$(NO_SUCH_KEYWORD)\n"
        with open(os.path.join(folder, f"out{index}.pre"), "w") as template:
            template.write(text)


def outputs(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            if not name.endswith(".pre") and MARK not in name:
                with open(os.path.join(folder, name), "rb") as output:
                    found[os.path.join(folder, name)] = output.read()
    return found


def leftovers(root):
    return sum(MARK in name for _, _, names in os.walk(root) for name in names)


def run(binary, work, value, extra):
    return [binary, "tree", "subs", "-FQDN=alpha.example.org", f"-V={value}"] + extra


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--kills", type=int, default=50)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="fillwright-kill-")
    try:
        root = os.path.join(work, "tree")
        make_tree(root)
        with open(os.path.join(work, "subs"), "w") as subs:
            subs.write("")
        # The first run writes every output but the bad one's.
        subprocess.run(run(binary, work, "old", []), cwd=work, stderr=subprocess.DEVNULL)
        before = outputs(root)
        start = time.perf_counter()
        subprocess.run(run(binary, work, "new", ["--all-or-nothing"]), cwd=work,
                       stderr=subprocess.DEVNULL)
        duration = time.perf_counter() - start
        changed = 0
        left = 0
        for kill in range(args.kills):
            process = subprocess.Popen(run(binary, work, f"new{kill}", ["--all-or-nothing"]),
                                       cwd=work, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, duration))
            process.send_signal(signal.SIGKILL)
            process.wait()
            after = outputs(root)
            changed += sum(after.get(path) != text for path, text in before.items())
            changed += len(set(after) - set(before))
            left = max(left, leftovers(root))
        subprocess.run(run(binary, work, "old", ["--atomic"]), cwd=work,
                       stderr=subprocess.DEVNULL)
        print(f"kills: {args.kills} (each within {duration * 1000:.0f} ms of the start)")
        print(f"outputs changed: {changed}")
        print(f"most candidates left at once: {left}; after one --atomic run: {leftovers(root)}")
        sys.exit(1 if changed or leftovers(root) else 0)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
