#!/usr/bin/env python3
"""Many small files in one directory: a, m and x of zop beside zip, zip -m
and unzip, at several counts, to show how the cost grows with the number of
files.

Usage: bench/many_files.py [--runs N] [--smoke] [--install] [--counts 1000,20000]
                           [--workers N] [ZOP_BINARY]

Without ZOP_BINARY the script builds the bench preset and uses build/bench/zop.

For each count a directory of that many small files (F1.TXT, ...; 40 to 400
bytes of text each, no two alike) is made once. Then, interleaved run by run:
`zop a -p ../ARC` against `zip -q -9 ../ARC.zip *`, `zop x -p ARC` into an
empty directory against `unzip -q`, and `zop m -p ../ARC` on a fresh copy of
the files against `zip -q -m -9` (the copy is made before the clock starts).
Every archive is extracted and compared with the files. It prints CPU and
wall time (medians), peak memory, the ratio to the peer, and the wall time per
thousand files, which stays flat when the cost grows linearly.

--workers N passes -hjN to zop (the number of compressing workers)."""

import filecmp
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True  # keeps __pycache__ out of the source tree
from measure import (Failure, Series, benchmark_arguments, build_bench_preset, describe_run,
                     fresh_dir, install, kib, measured, ratio, run_main)

PEER_PACKAGES = ["zip", "unzip", "time"]
PEERS = ["zip", "unzip"]
WORDS = ["archive", "volume", "entry", "header", "window", "match", "literal", "stream"]


def make_files(directory, count):
    os.makedirs(directory)
    for i in range(1, count + 1):
        words = [WORDS[(i * 7 + k * k) % len(WORDS)] for k in range(5 + i % 60)]
        with open(os.path.join(directory, f"F{i}.TXT"), "w") as f:
            f.write(f"file {i}: " + " ".join(words) + "\n")


def names_in(directory):
    return sorted(os.listdir(directory))


def check_extracted(source, extracted):
    want = {n.lower(): n for n in names_in(source)}
    got = {n.lower(): n for n in names_in(extracted)}
    if want.keys() != got.keys():
        raise Failure(f"{extracted}: {len(got)} files extracted, {len(want)} expected")
    for key, name in want.items():
        if not filecmp.cmp(os.path.join(source, name), os.path.join(extracted, got[key]),
                           shallow=False):
            raise Failure(f"{extracted}/{got[key]} differs from its source")


def remove(path):
    if os.path.exists(path):
        os.remove(path)


def one_count(zop, count, runs, work, workers, have_peers):
    base = os.path.join(work, f"N{count}")
    source = os.path.join(base, "FILES")
    make_files(source, count)
    jobs = [f"-hj{workers}"] if workers else []
    zop_archive = os.path.join(base, "arc.zop")
    zip_archive = os.path.join(base, "arc.zip")
    series = {key: Series() for key in ["a", "zip", "x", "unzip", "m", "zip -m"]}
    for run in range(runs):
        remove(zop_archive)
        series["a"].add(measured([zop, "a", "-p"] + jobs + ["../ARC"], cwd=source))
        out = fresh_dir(os.path.join(base, "OUT"))
        series["x"].add(measured([zop, "x", "-p", "../ARC"], cwd=out))
        check_extracted(source, out)
        moved = os.path.join(base, "MOVED")
        if os.path.exists(moved):
            shutil.rmtree(moved)
        shutil.copytree(source, moved)
        remove(os.path.join(base, "moved.zop"))
        series["m"].add(measured([zop, "m", "-p"] + jobs + ["../MOVED"], cwd=moved))
        if os.listdir(moved):
            raise Failure(f"zop m left {len(os.listdir(moved))} files in {moved}")
        out = fresh_dir(os.path.join(base, "OUT"))
        measured([zop, "x", "-p", "../MOVED"], cwd=out)
        check_extracted(source, out)
        if not have_peers:
            continue
        remove(zip_archive)
        names = names_in(source)
        series["zip"].add(measured(["zip", "-q", "-9", "../arc.zip"] + names, cwd=source))
        out = fresh_dir(os.path.join(base, "OUT"))
        series["unzip"].add(measured(["unzip", "-q", "../arc.zip"], cwd=out))
        check_extracted(source, out)
        shutil.rmtree(moved)
        shutil.copytree(source, moved)
        remove(os.path.join(base, "moved.zip"))
        series["zip -m"].add(measured(["zip", "-q", "-m", "-9", "../moved.zip"] + names,
                                      cwd=moved))
    shutil.rmtree(base)
    return series


def main():
    ap = benchmark_arguments(__doc__, "zop", 3)
    ap.add_argument("--counts", default="1000,5000,10000,20000",
                    help="numbers of files, comma-separated")
    ap.add_argument("--workers", type=int, default=0, help="-hjN for zop (default: none given)")
    args = ap.parse_args()
    if args.install:
        install(PEER_PACKAGES)
    zop = args.binary or os.path.join(build_bench_preset("zop"), "zop")
    counts = [100] if args.smoke else [int(c) for c in args.counts.split(",")]
    runs = 1 if args.smoke else args.runs
    have_peers = all(shutil.which(p) for p in PEERS)
    describe_run(zop, runs, PEERS)
    print(f"{'files':>6} {'command':<8} {'CPU s':>8} {'wall s':>8} {'peak KiB':>9} "
          f"{'wall/peer':>9} {'wall ms per 1000':>17}")
    pairs = [("a", "zip"), ("x", "unzip"), ("m", "zip -m")]
    # A directory name of 8 characters, so that zop sees a DOS path.
    work = os.path.join(tempfile.gettempdir(), "mf" + os.urandom(3).hex())
    os.makedirs(work)
    try:
        for count in counts:
            series = one_count(zop, count, runs, work, args.workers, have_peers)
            for ours, peer in pairs:
                for key in [ours, peer]:
                    s = series[key]
                    if not s.samples:
                        continue
                    against = ratio(s.wall(), series[peer].wall()) if series[peer].samples \
                        else float("nan")
                    shown = f"{against:9.2f}" if key == ours else f"{'':9}"
                    print(f"{count:6} {'zop ' + key if key == ours else key:<8} {s.cpu():8.3f} "
                          f"{s.wall():8.3f} {kib(s.peak_kib()):>9} {shown} "
                          f"{1000 * 1000 * s.wall() / count:17.1f}")
            sys.stdout.flush()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    run_main(main)
