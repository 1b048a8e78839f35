#!/usr/bin/env python3
"""The cost of reading on past damage, and how often the forward search meets
a false candidate.

Usage: bench/recovery_compare.py [--runs N] [--smoke] [ZOP_BINARY]

Without ZOP_BINARY the script builds the bench preset and uses build/bench/zop
and build/bench/bench/zop_entry_search_bench.

1. False candidates. The corpus tree (bench/corpus_8dot3.sh) is archived at
   the default method, at -c and stored (-m0); the
   search driver searches each archive as if every byte were damaged (from
   each entry found on, again from the byte after its header) and prints the
   places tested, the candidates that passed the cheap tests, the false ones
   (their data did not check out) and whether the entries found are exactly
   the archive's.
2. Speed. About 100 MB of archive: copies of the stored and the compressed
   corpus archive joined end to end (archives join byte for byte). Its first
   header is overwritten with garbage. Side by side, interleaved:
   `zop t -r -q` of the intact archive, `zop t -r -q -hr` of the intact one
   (the cost of the cheap tests on every header), and `zop t -r -q -hr` and
   `zop v -hr -q` of the damaged one, which searches through the first
   entry's data for the second entry. CPU time medians, and ratios to the
   plain t of the intact archive."""

import os
import shutil
import subprocess
import sys
import tempfile

import measure


def main():
    ap = measure.benchmark_arguments(__doc__, "zop", 5)
    args = ap.parse_args()
    binary = args.binary
    if binary is None:
        build = measure.build_bench_preset("zop")
        measure.build_bench_preset("zop_entry_search_bench")
        binary = os.path.join(build, "zop")
    driver = os.path.join(os.path.dirname(binary), "bench", "zop_entry_search_bench")
    runs = 1 if args.smoke else args.runs
    measure.describe_run(binary, runs, [])
    with tempfile.TemporaryDirectory(prefix="zop-recovery-") as work:
        root = measure.corpus_root(args.smoke, work)
        tree = os.path.join(work, "tree")
        subprocess.run(["sh", os.path.join(measure.HERE, "corpus_8dot3.sh"), tree, root],
                       check=True)
        archives = {}
        for label, options in [("default", []), ("-c", ["-c"]), ("-m0", ["-m0"])]:
            path = os.path.join(work, f"{label.strip('-')}.zop")
            subprocess.run([binary, "a", "-r"] + options + [path, "*.*"], cwd=tree, check=True,
                           stdout=subprocess.DEVNULL)
            archives[label] = path
        print("\nFalse candidates (every byte searched as if damaged)")
        for label, path in archives.items():
            line = subprocess.run([driver, path], capture_output=True, text=True).stdout
            print(f"  {label:8} {line.strip()}")

        target = 1_000_000 if args.smoke else 100_000_000
        stored = open(archives["-m0"], "rb").read()
        packed = open(archives["default"], "rb").read()
        joined = bytearray()
        while len(joined) < target:
            joined += stored if len(joined) < target // 2 else packed
        intact = os.path.join(work, "big.zop")
        damaged = os.path.join(work, "damaged.zop")
        with open(intact, "wb") as f:
            f.write(joined)
        joined[0:28] = bytes([0xAA]) * 28
        with open(damaged, "wb") as f:
            f.write(joined)
        print(f"\nSpeed: {len(joined):,} bytes of archive, first header overwritten")
        cases = [("t intact", ["t", "-r", "-q", intact]),
                 ("t -hr intact", ["t", "-r", "-q", "-hr", intact]),
                 ("t -hr damaged", ["t", "-r", "-q", "-hr", damaged]),
                 ("v -hr damaged", ["v", "-q", "-hr", damaged])]
        series = {label: measure.Series() for label, _ in cases}
        for _ in range(runs):
            for label, argv in cases:
                # A damaged archive ends with status 1: measured wants 0.
                command = " ".join([binary] + argv) + " >/dev/null; exit 0"
                series[label].add(measure.measured(["sh", "-c", command], cwd=work))
        reference = series["t intact"].cpu()
        for label, _ in cases:
            cpu = series[label].cpu()
            print(f"  {label:14} cpu {cpu:8.3f} s  wall {series[label].wall():8.3f} s  "
                  f"x{measure.ratio(cpu, reference):.3f} of t")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except measure.Failure as failure:
        print(f"failed: {failure}", file=sys.stderr)
        sys.exit(1)
