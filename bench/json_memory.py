#!/usr/bin/env python3
"""Peak memory of --json --diff --explain over about 1 MB of hostile
templates: directives that each make a 1 MiB value (--explain lists every
one), templates whose outputs each differ by hundreds of KiB (--diff), and a
template of bad directives (a message each). The report streams its
templates and cuts long texts, so the peak must stay under 64 MiB, and the
document must be whole and valid.

Usage: bench/json_memory.py [--binary PROGRAM]   (default build/native/fillwright)
Prints the peak resident size; exits 1 when it is 64 MiB or more, or the
document is not valid (checked against docs/report.schema.json where the
jsonschema module is installed)."""

import argparse
import json
import os
import resource
import subprocess
import sys
import tempfile

LIMIT_MIB = 64
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def make_tree(work):
    tree = os.path.join(work, "tree")
    # $A is 8 KiB: 128 of them make a value of the largest size allowed.
    write(os.path.join(work, "subs"), "A=" + "a" * 8192 + "\nB=b\n")
    write(os.path.join(tree, "explain.pre"), (">>V=" + "$A" * 128 + "\n") * 1000)
    for i in range(200):
        lines = "".join(f"$A line {n}\n" for n in range(40))
        write(os.path.join(tree, "diffs", f"t{i:03}.pre"), lines)
        write(os.path.join(tree, "diffs", f"t{i:03}"), "old\n")
    write(os.path.join(tree, "messages.pre"), ">>bad directive\n" * 20000)
    return sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(tree)
               for f in files if f.endswith(".pre"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default=os.path.join(ROOT, "build/native/fillwright"))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="fillwright-json-memory-") as work:
        size = make_tree(work)
        result = subprocess.run([os.path.abspath(args.binary), "tree", "subs", "-FQDN=h.example.org",
                                 "--json", "--diff", "--explain"],
                                cwd=work, capture_output=True)
    peak_mib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
    problems = []
    try:
        report = json.loads(result.stdout)
    except ValueError as error:
        report = None
        problems.append(f"not one JSON document: {error}")
    if report is not None:
        try:
            import jsonschema
            with open(os.path.join(ROOT, "docs/report.schema.json")) as f:
                validator = jsonschema.Draft202012Validator(json.load(f))
            problems += [error.message for error in validator.iter_errors(report)]
        except ImportError:
            pass
        if report.get("exitStatus") != result.returncode:
            problems.append(f"exitStatus {report.get('exitStatus')}, status {result.returncode}")
    print(f"templates {size / 1e6:.2f} MB, report {len(result.stdout) / 1e6:.2f} MB, "
          f"peak RSS {peak_mib:.1f} MiB (limit {LIMIT_MIB})")
    if peak_mib >= LIMIT_MIB:
        problems.append("peak RSS over the limit")
    for problem in sorted(set(problems)):
        print(f"FAIL: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
