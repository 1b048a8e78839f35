#!/usr/bin/env python3
"""Compares the strong method (-hx) with the written method and with the
peers of its kind, file by file over the corpus: compressed bytes per file,
totals per corpus and overall, compress CPU time and peak memory.

Usage: bench/strong_method_compare.py [--runs N] [--smoke] [--install] [BENCH_BINARY]

BENCH_BINARY is build/bench/bench/zop_codec_bench; without it the script builds
the bench preset. ZOP's figures are the bytes of the compressed stream (what
an archive entry holds after its header), the peers' those of their own
files. The peers are given a 64 KiB window where they have the choice
(zstd, brotli, xz with a 64 KiB dictionary beside xz -9e at its default).
Every result is decompressed and compared with its source. Times are CPU
seconds (user + system) of whole processes, the median of N runs (default
1), the tools interleaved run by run; peak memory is the largest resident set
of any single process. Peers that are not installed are skipped. --smoke runs
once on two small files and only checks that every tool round-trips."""

import os
import sys

sys.dont_write_bytecode = True  # keeps __pycache__ out of the source tree
from codec_compare import compare, max_peak
from measure import benchmark_arguments, build_bench_preset, install, kib, ratio

PEER_PACKAGES = ["zopfli", "xz-utils", "zstd", "brotli", "7zip", "gzip", "time"]
# The bytes ahead of ZOP's stream in the driver's files: the original length.
ZOP_PREFIX_BYTES = 4


def peers():
    """(name, compress(in, out), decompress(in, out), programs used)."""
    return [
        ("gzip -9", lambda i, o: (["gzip", "-9", "-n", "-c", i], o),
         lambda i, o: (["gzip", "-d", "-c", i], o), ["gzip"]),
        ("zopfli", lambda i, o: (["zopfli", "-c", i], o),
         lambda i, o: (["gzip", "-d", "-c", i], o), ["zopfli", "gzip"]),
        ("7zz Deflate64 -mx=9",
         lambda i, o: (["7zz", "a", "-tzip", "-mm=Deflate64", "-mx=9", o, i], None),
         lambda i, o: (["7zz", "e", "-so", i], o), ["7zz"]),
        ("zstd -19 64K",
         lambda i, o: (["zstd", "-q", "-19", "--zstd=wlog=16", "-c", i], o),
         lambda i, o: (["zstd", "-q", "-d", "-c", i], o), ["zstd"]),
        ("brotli -q11 -w16",
         lambda i, o: (["brotli", "-q", "11", "-w", "16", "-c", i], o),
         lambda i, o: (["brotli", "-d", "-c", i], o), ["brotli"]),
        ("xz -9e 64K",
         lambda i, o: (["xz", "--format=xz", "--lzma2=preset=9e,dict=64KiB", "-c", i], o),
         lambda i, o: (["xz", "-d", "-c", i], o), ["xz"]),
        ("xz -9e", lambda i, o: (["xz", "-9e", "-c", i], o),
         lambda i, o: (["xz", "-d", "-c", i], o), ["xz"]),
    ]


def main():
    args = benchmark_arguments(__doc__, "zop_codec_bench", 1).parse_args()
    if args.install:
        install(PEER_PACKAGES)
    binary = args.binary or os.path.join(build_bench_preset("zop_codec_bench"), "bench",
                                         "zop_codec_bench")
    runs = 1 if args.smoke else args.runs
    zop_methods = (("zop default", "default"), ("zop -hx", "hx"))
    tools, corpus, sizes = compare(binary, zop_methods, peers(), runs, args.smoke)
    for name, _ in zop_methods:
        for label, _ in corpus:
            sizes[(name, label)] -= ZOP_PREFIX_BYTES

    names = [t.name for t in tools]
    ref = names[0]
    print("Compressed bytes per file (ratio to zop default beside each)")
    print("file".ljust(24) + "".join(n[:17].rjust(18) for n in names))
    groups = {}
    for label, _ in corpus:
        row = label.ljust(24)
        for n in names:
            s = sizes[(n, label)]
            groups.setdefault(label.split("/")[0], {}).setdefault(n, 0)
            groups[label.split("/")[0]][n] += s
            row += f"{s:>11} {s / sizes[(ref, label)]:5.3f} "
        print(row)
    totals = {n: sum(g[n] for g in groups.values()) for n in names}
    for group, sums in list(groups.items()) + [("total", totals)]:
        print(group.ljust(24)
              + "".join(f"{sums[n]:>11} {sums[n] / sums[ref]:5.3f} " for n in names))
    print()
    print(f"Compress CPU seconds over the {len(corpus)} files (median of {runs} runs; "
          f"ratio = tool / zop default)")
    print("tool".ljust(22) + "compress CPU s   ratio   peak KiB")
    base = tools[0]
    for t in tools:
        c = t.compressing.cpu()
        print(f"{t.name:22}{c:13.3f} {ratio(c, base.compressing.cpu()):7.2f} "
              f"{kib(max_peak(t)):>10}")


if __name__ == "__main__":
    main()
