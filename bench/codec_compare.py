#!/usr/bin/env python3
"""Compresses every corpus file separately with the ZOP codec library and with
peer compressors, and prints sizes, CPU times and peak memory per file and in
total, each figure also as a ratio to ZOP's default method.

Usage: bench/codec_compare.py [--runs N] [--smoke] [--install] [BENCH_BINARY]

BENCH_BINARY is build/bench/bench/zop_codec_bench; without it the script builds
the bench preset (cmake --preset bench && cmake --build build/bench). Times are
CPU seconds (user + system) of whole processes, the median of N runs of the
whole corpus, the tools interleaved run by run so that drift of a shared
machine hits all alike; peak memory is the largest resident set of any single
process. Peers that are not installed are skipped. --smoke runs once on two
small files and only checks that every tool round-trips."""

import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True  # keeps __pycache__ out of the source tree
from measure import (Failure, Sample, Series, benchmark_arguments, build_bench_preset,
                     corpus_root, describe_run, install, kib, measured, ratio)

HERE = os.path.dirname(os.path.abspath(__file__))
SMOKE_FILES = ["canterbury/grammar.lsp", "calgary/paper5"]

PEER_PACKAGES = ["zopfli", "xz-utils", "bzip2", "zstd", "brotli", "7zip", "gzip", "time"]


def peers():
    """(name, compress(in, out), decompress(in, out), programs used) per
    tool; compress and decompress give (argv, file for standard output)."""
    return [
        ("gzip -9", lambda i, o: (["gzip", "-9", "-c", i], o),
         lambda i, o: (["gzip", "-d", "-c", i], o), ["gzip"]),
        ("zopfli", lambda i, o: (["zopfli", "-c", i], o),
         lambda i, o: (["gzip", "-d", "-c", i], o), ["zopfli", "gzip"]),
        ("xz -9e", lambda i, o: (["xz", "-9e", "-c", i], o),
         lambda i, o: (["xz", "-d", "-c", i], o), ["xz"]),
        ("bzip2 -9", lambda i, o: (["bzip2", "-9", "-c", i], o),
         lambda i, o: (["bzip2", "-d", "-c", i], o), ["bzip2"]),
        ("zstd -19", lambda i, o: (["zstd", "-q", "-19", "-c", i], o),
         lambda i, o: (["zstd", "-q", "-d", "-c", i], o), ["zstd"]),
        ("brotli -q 11 -w 16", lambda i, o: (["brotli", "-q", "11", "-w", "16", "-c", i], o),
         lambda i, o: (["brotli", "-d", "-c", i], o), ["brotli"]),
        ("7zz Deflate64 -mx=9",
         lambda i, o: (["7zz", "a", "-tzip", "-mm=Deflate64", "-mx=9", o, i], None),
         lambda i, o: (["7zz", "e", "-so", i], o), ["7zz"]),
    ]


def files(root):
    out = []
    for s in ("canterbury", "calgary"):
        d = os.path.join(root, s)
        for n in sorted(os.listdir(d)):
            out.append((f"{s}/{n}", os.path.join(d, n)))
    return out


class Tool:
    def __init__(self, name, compress, decompress):
        self.name, self.compress, self.decompress = name, compress, decompress
        self.compressing, self.decompressing = Series(), Series()


def zop_call(binary, verb, method):
    return lambda i, o: ([binary, verb, method, i, o], None)


def corpus_sample(samples):
    """One run over the corpus: the times summed, the largest peak."""
    peaks = [s.peak_kib for s in samples]
    return Sample(sum(s.cpu for s in samples), sum(s.wall for s in samples),
                  None if None in peaks else max(peaks))


def run_corpus(tools, corpus, runs, work):
    """Runs every tool over the corpus, interleaved run by run; returns the
    compressed size of each (tool name, file label)."""
    sizes = {}
    # With an extension in the name 7zz adds none of its own.
    packed = os.path.join(work, "packed.bin")
    unpacked = os.path.join(work, "unpacked")
    for _ in range(runs):
        for tool in tools:
            compressing, decompressing = [], []
            for label, path in corpus:
                if os.path.exists(packed):
                    os.remove(packed)
                argv, output = tool.compress(path, packed)
                compressing.append(measured(argv, output=output))
                sizes[(tool.name, label)] = os.path.getsize(packed)
                argv, output = tool.decompress(packed, unpacked)
                decompressing.append(measured(argv, output=output))
                with open(path, "rb") as a, open(unpacked, "rb") as b:
                    if a.read() != b.read():
                        raise Failure(f"{tool.name}: {label} did not round-trip")
            tool.compressing.add(corpus_sample(compressing))
            tool.decompressing.add(corpus_sample(decompressing))
    return sizes


def compare(binary, zop_methods, all_peers, runs, smoke):
    """ZOP's methods ((name, method) pairs) and the installed peers over the
    corpus (its smoke files with `smoke`), in a scratch directory removed
    afterwards unless a tool failed; returns (tools, corpus, sizes)."""
    work = tempfile.mkdtemp(prefix="zopbench")
    describe_run(binary, runs, sorted({program for p in all_peers for program in p[3]}))
    tools = [Tool(name, zop_call(binary, "compress", method), zop_call(binary, "decompress", method))
             for name, method in zop_methods]
    tools += [Tool(*p[:3]) for p in all_peers if all(shutil.which(program) for program in p[3])]
    corpus = files(corpus_root(smoke, work))
    if smoke:
        corpus = [f for f in corpus if f[0] in SMOKE_FILES]
    try:
        sizes = run_corpus(tools, corpus, runs, work)
    except Failure as failure:
        sys.exit(f"{failure}\nfiles kept in {work}")
    except BaseException:
        shutil.rmtree(work, ignore_errors=True)
        raise
    shutil.rmtree(work, ignore_errors=True)
    return tools, corpus, sizes


def main():
    args = benchmark_arguments(__doc__, "zop_codec_bench", 3).parse_args()
    if args.install:
        install(PEER_PACKAGES)
    binary = args.binary or os.path.join(build_bench_preset("zop_codec_bench"), "bench",
                                         "zop_codec_bench")
    runs = 1 if args.smoke else args.runs
    tools, corpus, sizes = compare(
        binary, (("zop default", "default"), ("zop -c", "c"), ("zop -m1", "m1")), peers(), runs,
        args.smoke)

    names = [t.name for t in tools]
    ref = names[0]
    print("Compressed bytes per file (ratio to zop default beside each)")
    print("file".ljust(24) + "".join(n[:14].rjust(16) for n in names))
    totals = {n: 0 for n in names}
    for label, _ in corpus:
        row = label.ljust(24)
        for n in names:
            s = sizes[(n, label)]
            totals[n] += s
            row += f"{s:>9} {s / sizes[(ref, label)]:5.3f} "
        print(row)
    print("total".ljust(24)
          + "".join(f"{totals[n]:>9} {totals[n] / totals[ref]:5.3f} " for n in names))
    print()
    print(f"CPU seconds over the {len(corpus)} files "
          f"(median of {runs} runs; ratio = tool / zop default)")
    print("tool".ljust(22) + "compress CPU s   ratio   decompress CPU s   ratio   peak KiB   ratio")
    base = tools[0]
    base_peak = max_peak(base)
    for t in tools:
        c, d = t.compressing.cpu(), t.decompressing.cpu()
        cr = ratio(c, base.compressing.cpu())
        dr = ratio(d, base.decompressing.cpu())
        peak = max_peak(t)
        print(f"{t.name:22}{c:13.3f} {cr:7.2f} {d:18.3f} {dr:7.2f} {kib(peak):>10} "
              f"{ratio(peak, base_peak):7.2f}")


def max_peak(tool):
    peaks = (tool.compressing.peak_kib(), tool.decompressing.peak_kib())
    return None if None in peaks else max(peaks)


if __name__ == "__main__":
    main()
