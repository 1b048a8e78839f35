#!/usr/bin/env python3
"""Compresses every corpus file separately with the ZOP codec library and with
peer compressors, and prints sizes, CPU times and peak memory per file and in
total, each figure also as a ratio to ZOP's default method.

Usage: bench/codec_compare.py [--runs N] [--install] BENCH_BINARY

BENCH_BINARY is build/bench/bench/zop_codec_bench (cmake --preset bench &&
cmake --build build/bench). Times are CPU seconds (user + system) of whole
processes, the median of N runs of the whole corpus; peak memory is the
largest resident set of any single run."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "..", "shared", "corpus")

PEER_PACKAGES = ["zopfli", "xz-utils", "bzip2", "zstd", "brotli", "7zip", "gzip"]


def peers(workdir):
    """(name, compress argv(in, out), decompress argv(in, out)) per tool."""
    def sh(cmd):
        return ["sh", "-c", cmd]
    return [
        ("gzip -9", lambda i, o: sh(f"gzip -9 -c '{i}' > '{o}'"),
         lambda i, o: sh(f"gzip -d -c '{i}' > '{o}'")),
        ("zopfli", lambda i, o: sh(f"zopfli -c '{i}' > '{o}'"),
         lambda i, o: sh(f"gzip -d -c '{i}' > '{o}'")),
        ("xz -9e", lambda i, o: sh(f"xz -9e -c '{i}' > '{o}'"),
         lambda i, o: sh(f"xz -d -c '{i}' > '{o}'")),
        ("bzip2 -9", lambda i, o: sh(f"bzip2 -9 -c '{i}' > '{o}'"),
         lambda i, o: sh(f"bzip2 -d -c '{i}' > '{o}'")),
        ("zstd -19", lambda i, o: sh(f"zstd -q -19 -c '{i}' > '{o}'"),
         lambda i, o: sh(f"zstd -q -d -c '{i}' > '{o}'")),
        ("brotli -q 11 -w 16", lambda i, o: sh(f"brotli -q 11 -w 16 -c '{i}' > '{o}'"),
         lambda i, o: sh(f"brotli -d -c '{i}' > '{o}'")),
        ("7zz Deflate64 -mx=9",
         lambda i, o: sh(f"rm -f '{o}' && 7zz a -tzip -mm=Deflate64 -mx=9 '{o}' '{i}' >/dev/null"),
         lambda i, o: sh(f"7zz e -so '{i}' > '{o}' 2>/dev/null")),
    ]


def measured(argv):
    """Runs argv under /usr/bin/time; returns (cpu seconds, peak KiB)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as t:
        subprocess.run(["/usr/bin/time", "-o", t.name, "-f", "%U %S %M"] + argv,
                       check=True, stdout=subprocess.DEVNULL)
        user, system, peak = t.read().split()[-3:]
    return float(user) + float(system), int(peak)


def files():
    out = []
    for s in ("canterbury", "calgary"):
        d = os.path.join(CORPUS, s)
        for n in sorted(os.listdir(d)):
            out.append((f"{s}/{n}", os.path.join(d, n)))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--install", action="store_true", help="apt-get install the peers")
    args = ap.parse_args()
    if args.install:
        subprocess.run(["apt-get", "install", "-y", "--no-install-recommends"] + PEER_PACKAGES,
                       check=True, stdin=subprocess.DEVNULL)
    work = tempfile.mkdtemp(prefix="zopbench")
    tools = [
        ("zop default", lambda i, o: [args.binary, "compress", "default", i, o],
         lambda i, o: [args.binary, "decompress", "default", i, o]),
        ("zop -c", lambda i, o: [args.binary, "compress", "c", i, o],
         lambda i, o: [args.binary, "decompress", "c", i, o]),
        ("zop -m1", lambda i, o: [args.binary, "compress", "m1", i, o],
         lambda i, o: [args.binary, "decompress", "m1", i, o]),
    ] + [p for p in peers(work) if shutil.which(p[0].split()[0])]

    corpus = files()
    sizes = {}      # (tool, file) -> bytes
    ctime = {}      # tool -> [total cpu per run]
    dtime = {}
    peak = {}       # tool -> KiB
    for name, comp, decomp in tools:
        ctime[name], dtime[name], peak[name] = [], [], 0
        for run in range(args.runs):
            ct = dt = 0.0
            for label, path in corpus:
                packed = os.path.join(work, "packed")
                unpacked = os.path.join(work, "unpacked")
                t, m = measured(comp(path, packed))
                ct += t
                peak[name] = max(peak[name], m)
                sizes[(name, label)] = os.path.getsize(packed)
                t, m = measured(decomp(packed, unpacked))
                dt += t
                peak[name] = max(peak[name], m)
                with open(path, "rb") as a, open(unpacked, "rb") as b:
                    if a.read() != b.read():
                        sys.exit(f"{name}: {label} did not round-trip")
            ctime[name].append(ct)
            dtime[name].append(dt)

    names = [t[0] for t in tools]
    ref = names[0]
    print("Compressed bytes per file (ratio to zop default in brackets)")
    print("file".ljust(24) + "".join(n[:14].rjust(16) for n in names))
    totals = {n: 0 for n in names}
    for label, _ in corpus:
        row = label.ljust(24)
        for n in names:
            s = sizes[(n, label)]
            totals[n] += s
            row += f"{s:>9} {s / sizes[(ref, label)]:5.3f} "
        print(row)
    print("total".ljust(24) + "".join(f"{totals[n]:>9} {totals[n] / totals[ref]:5.3f} " for n in names))
    print()
    print("tool".ljust(22) + "compress CPU s   ratio   decompress CPU s   ratio   peak KiB")
    for n in names:
        c = statistics.median(ctime[n])
        d = statistics.median(dtime[n])
        cr = c / statistics.median(ctime[ref])
        dr = d / statistics.median(dtime[ref])
        print(f"{n:22}{c:13.2f} {cr:7.2f} {d:18.2f} {dr:7.2f} {peak[n]:10}")
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
