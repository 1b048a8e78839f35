#!/usr/bin/env python3
"""The corpus archived by one worker and by several: wall and CPU time, peak
memory, and the memory each worker adds.

Usage: bench/workers.py [--runs N] [--smoke] [--workers 1,2,4,0] [ZOP_BINARY]

Without ZOP_BINARY the script builds the bench preset and uses build/bench/zop.

A fresh copy of the corpus under 8.3 names (corpus_8dot3.sh) is archived with
`zop a -r -p -hjN ARC *.*` for each N of --workers (0 stands for no -hj
option: one worker per processor), interleaved run by run. Every archive and
everything printed must be byte for byte the one of -hj1. It prints the
medians of wall and CPU time, the largest peak memory, the wall time as a
ratio to -hj1, and (peak - peak of -hj1) / N, the memory a worker adds."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keeps __pycache__ out of the source tree
from measure import (Failure, Series, benchmark_arguments, build_bench_preset, corpus_root,
                     describe_run, kib, measured, ratio, run_main)

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS_SCRIPT = os.path.join(HERE, "corpus_8dot3.sh")


def main():
    ap = benchmark_arguments(__doc__, "zop", 5)
    ap.add_argument("--workers", default="1,2,4,0", help="values of -hj, 0 for none given")
    args = ap.parse_args()
    zop = args.binary or os.path.join(build_bench_preset("zop"), "zop")
    counts = [int(w) for w in args.workers.split(",")]
    if 1 not in counts:
        counts.insert(0, 1)
    runs = 1 if args.smoke else args.runs
    describe_run(zop, runs, [])
    work = os.path.join(tempfile.gettempdir(), "wk" + os.urandom(3).hex())
    os.makedirs(work)
    try:
        tree = os.path.join(work, "TREE")
        subprocess.run(["sh", CORPUS_SCRIPT, tree, corpus_root(args.smoke, work)], check=True)
        series = {n: Series() for n in counts}
        reference = None
        for _ in range(runs):
            for n in counts:
                archive = os.path.join(work, "arc.zop")
                if os.path.exists(archive):
                    os.remove(archive)
                output = os.path.join(work, "out.txt")
                option = [f"-hj{n}"] if n else []
                series[n].add(measured([zop, "a", "-r", "-p"] + option + ["../ARC", "*.*"],
                                       cwd=tree, output=output))
                with open(archive, "rb") as a, open(output, "rb") as o:
                    result = (a.read(), o.read())
                if reference is None:
                    reference = result
                elif result != reference:
                    raise Failure(f"-hj{n}: the archive or the output differs from -hj1")
        one = series[1]
        print(f"{'workers':>10} {'wall s':>8} {'CPU s':>8} {'peak KiB':>9} {'wall/-hj1':>9} "
              f"{'KiB per worker':>14}")
        processors = len(os.sched_getaffinity(0))
        for n in counts:
            s = series[n]
            workers = n or processors
            per_worker = "-"
            if n != 1 and s.peak_kib() is not None and one.peak_kib() is not None:
                per_worker = str((s.peak_kib() - one.peak_kib()) // workers)
            label = f"-hj{n}" if n else f"({processors})"
            print(f"{label:>10} {s.wall():8.3f} {s.cpu():8.3f} {kib(s.peak_kib()):>9} "
                  f"{ratio(s.wall(), one.wall()):9.2f} {per_worker:>14}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    run_main(main)
