#!/usr/bin/env python3
"""Whole-command benchmark of the zop program beside zip and 7-Zip, and of its
decoder (t and e) beside gzip -d and xz -d.

Usage: bench/command_compare.py [--runs N] [--smoke] [--install] [ZOP_BINARY]

Without ZOP_BINARY the script builds the bench preset (cmake --preset bench &&
cmake --build build/bench) and uses build/bench/zop.

1. Archiving and extracting a tree: a fresh copy of the corpus under 8.3 names
   (CANTERBU/..., CALGARY/...) is archived with `zop a -r ARC *.*`,
   `zip -9 -r` and `7zz a`, and each archive is extracted into an empty
   directory with `zop x`, `unzip` and `7zz x`. Every extracted file is
   compared with its source byte for byte.
2. Decoding: an archive of every corpus file without paths is tested with
   `zop t` and extracted with `zop e`; the same files compressed with `gzip -9`
   and `xz -9e` are decompressed by one `gzip -d` / `xz -d` process (and
   checked by one `gzip -t` / `xz -t` process).

The tools run interleaved (A B C, A B C, ...) so that drift of a shared machine
hits all of them alike. CPU time is user + system of the whole process tree
(os.wait4), wall time is elapsed time, both the median of N runs; peak memory
is the largest resident set seen in any run. Ratios are tool / zop.

--smoke runs once on two small files and only checks that everything
round-trips; missing peer tools are skipped."""

import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keeps __pycache__ out of the source tree
from measure import (Failure, Series, benchmark_arguments, build_bench_preset, command_text,
                     corpus_root, describe_run, find_file, fresh_dir, install, kib, measured,
                     ratio)

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS_SCRIPT = os.path.join(HERE, "corpus_8dot3.sh")
PEER_PACKAGES = ["zip", "unzip", "7zip", "gzip", "xz-utils", "time"]
PEERS = ["zip", "unzip", "7zz", "gzip", "xz"]
SMOKE_FILES = ["CANTERBU/GRAMMAR.LSP", "CALGARY/PAPER5"]


def files_below(root):
    """Relative paths (lower case) of the files below root -> full paths."""
    found = {}
    for top, _, names in os.walk(root):
        for name in names:
            full = os.path.join(top, name)
            found[os.path.relpath(full, root).lower()] = full
    return found


def compare_trees(source, extracted, names=None):
    """Messages for every source file missing, extra or different in the
    extracted tree (names compared without case, as DOS names are)."""
    want = files_below(source)
    got = files_below(extracted)
    if names is not None:
        got = {k: v for k, v in got.items() if k in names}
    problems = [f"missing {k}" for k in sorted(want.keys() - got.keys())]
    problems += [f"unexpected {k}" for k in sorted(got.keys() - want.keys())]
    for k in sorted(want.keys() & got.keys()):
        if not filecmp.cmp(want[k], got[k], shallow=False):
            problems.append(f"differs {k} ({os.path.getsize(want[k])} bytes in, "
                            f"{os.path.getsize(got[k])} bytes out)")
    return problems


def make_corpus(work, smoke):
    """The 8.3 copy of the corpus in work/SRC, and all its files flat in
    work/FLAT."""
    src = os.path.join(work, "SRC")
    subprocess.run(["sh", CORPUS_SCRIPT, src, corpus_root(smoke, work)], check=True)
    for top, _, names in os.walk(src):
        os.chmod(top, 0o755)
        for name in names:
            path = os.path.join(top, name)
            os.chmod(path, 0o644)
            if smoke and os.path.relpath(path, src) not in SMOKE_FILES:
                os.remove(path)
    flat = fresh_dir(os.path.join(work, "FLAT"))
    for full in files_below(src).values():
        target = os.path.join(flat, os.path.basename(full))
        if os.path.exists(target):
            raise Failure(f"two corpus files named {os.path.basename(full)}")
        shutil.copyfile(full, target)
    return src, flat


class Archiver:
    """One tool's pack and unpack commands for the tree benchmark."""

    def __init__(self, name, archive, pack, unpack):
        self.name, self.archive = name, archive
        self.pack, self.unpack = pack, unpack
        self.packing, self.unpacking, self.size = Series(), Series(), 0


def archivers(zop, tree_roots):
    found = [Archiver("zop a / x", "ZOPARC.ZOP",
                      [zop, "a", "-r", "../ZOPARC", "*.*"], [zop, "x", "../ZOPARC"])]
    if shutil.which("zip") and shutil.which("unzip"):
        found.append(Archiver("zip -9 / unzip", "arc.zip",
                              ["zip", "-9", "-r", "-q", "../arc.zip"] + tree_roots,
                              ["unzip", "-q", "../arc.zip"]))
    if shutil.which("7zz"):
        found.append(Archiver("7zz a / x", "arc.7z",
                              ["7zz", "a", "-bd", "../arc.7z"] + tree_roots,
                              ["7zz", "x", "-bd", "-y", "../arc.7z"]))
    return found


def tree_benchmark(work, src, zop, runs, failures):
    tools = archivers(zop, sorted(os.listdir(src)))
    log = os.path.join(work, "log")
    for _ in range(runs):
        for tool in tools:
            for entry in os.listdir(work):
                if entry.lower() == tool.archive.lower():
                    os.remove(os.path.join(work, entry))
            tool.packing.add(measured(tool.pack, src, log))
            archive = find_file(work, tool.archive)
            tool.size = os.path.getsize(archive)
            out = fresh_dir(os.path.join(work, "OUT"))
            tool.unpacking.add(measured(tool.unpack, out, log))
            for problem in compare_trees(src, out):
                failures.append(f"{tool.name}: {problem}; reproduce with\n  "
                                f"{command_text(tool.pack, src)}\n  "
                                f"{command_text(tool.unpack, out)}")
    return tools


class Decoder:
    """One decoding command; output_dir is where it writes the files (None
    when it only checks them)."""

    def __init__(self, name, cwd, argv, output_dir=None, prepare=None):
        self.name, self.cwd, self.argv = name, cwd, argv
        self.output_dir, self.prepare = output_dir, prepare
        self.series = Series()


def compressed_copies(work, flat, tool, level, suffix):
    """Every flat file compressed by tool at level into its own directory;
    returns (directory, compressed names), or None when tool is missing."""
    if not shutil.which(tool):
        return None
    directory = fresh_dir(os.path.join(work, tool.upper()))
    names = []
    for name in sorted(os.listdir(flat)):
        with open(os.path.join(directory, name + suffix), "wb") as out:
            subprocess.run([tool, level, "-c", os.path.join(flat, name)], check=True, stdout=out)
        names.append(name + suffix)
    return directory, names


def keep_only(directory, names):
    def prepare():
        for entry in os.listdir(directory):
            if entry not in names:
                os.remove(os.path.join(directory, entry))
    return prepare


def decoders(work, flat, zop):
    log = os.path.join(work, "log")
    measured([zop, "a", "../FLATARC", "*.*"], flat, log)
    archive = os.path.relpath(find_file(work, "FLATARC.ZOP"), os.path.join(work, "EOUT"))
    eout = os.path.join(work, "EOUT")
    found = [
        Decoder("zop t", flat, [zop, "t", archive]),
        Decoder("zop e", eout, [zop, "e", archive], eout, lambda: fresh_dir(eout)),
    ]
    for tool, level, suffix in (("gzip", "-9", ".gz"), ("xz", "-9e", ".xz")):
        copies = compressed_copies(work, flat, tool, level, suffix)
        if copies is None:
            continue
        directory, names = copies
        found.append(Decoder(f"{tool} -t", directory, [tool, "-t"] + names))
        found.append(Decoder(f"{tool} -d", directory, [tool, "-d", "-k"] + names, directory,
                             keep_only(directory, set(names))))
    return found


def decoder_benchmark(work, flat, zop, runs, failures):
    tools = decoders(work, flat, zop)
    log = os.path.join(work, "log")
    names = set(files_below(flat).keys())
    for _ in range(runs):
        for tool in tools:
            if tool.prepare:
                tool.prepare()
            tool.series.add(measured(tool.argv, tool.cwd, log))
            if tool.output_dir:
                for problem in compare_trees(flat, tool.output_dir, names):
                    failures.append(f"{tool.name}: {problem}; reproduce with\n  "
                                    f"{command_text(tool.argv, tool.cwd)}")
    return tools


def series_columns(series, reference):
    """CPU s, wall s and peak KiB of series, each with its ratio."""
    return (f"{series.cpu():9.3f}{ratio(series.cpu(), reference.cpu()):7.3f}"
            f"{series.wall():9.3f}{ratio(series.wall(), reference.wall()):7.3f}"
            f"{kib(series.peak_kib()):>10}{ratio(series.peak_kib(), reference.peak_kib()):7.3f}")


SERIES_HEADINGS = f"{'CPU s':>9}{'ratio':>7}{'wall s':>9}{'ratio':>7}{'peak KiB':>10}{'ratio':>7}"


def print_tree_tables(tools, file_count, total_bytes, runs):
    ref = tools[0]
    print(f"Archiving a tree of {file_count} files, {total_bytes} bytes "
          f"(median of {runs} runs; ratio = tool / zop)")
    print(f"{'tool':16}{'archive bytes':>14}{'ratio':>7}{SERIES_HEADINGS}")
    for t in tools:
        print(f"{t.name:16}{t.size:>14}{ratio(t.size, ref.size):7.3f}"
              f"{series_columns(t.packing, ref.packing)}")
    print()
    print("Extracting that archive into an empty directory")
    print(f"{'tool':16}{SERIES_HEADINGS}")
    for t in tools:
        print(f"{t.name:16}{series_columns(t.unpacking, ref.unpacking)}")
    print()


def print_decoder_table(tools, file_count, total_bytes, runs):
    zop_t, zop_e = tools[0].series, tools[1].series
    print(f"Decoding {file_count} files, {total_bytes} bytes, one process per tool "
          f"(median of {runs} runs; throughput = original bytes / CPU second; "
          f"ratio = tool / zop t, tool / zop e)")
    print(f"{'tool':10}{'CPU s':>8}{'wall s':>8}{'MB/CPU s':>10}{'vs t':>7}{'vs e':>7}"
          f"{'peak KiB':>10}{'vs t':>7}{'vs e':>7}")
    for t in tools:
        s = t.series
        speed = ratio(total_bytes / 1e6, s.cpu())
        speed_t = ratio(total_bytes / 1e6, zop_t.cpu())
        speed_e = ratio(total_bytes / 1e6, zop_e.cpu())
        print(f"{t.name:10}{s.cpu():8.3f}{s.wall():8.3f}{speed:10.1f}"
              f"{ratio(speed, speed_t):7.3f}{ratio(speed, speed_e):7.3f}"
              f"{kib(s.peak_kib()):>10}{ratio(s.peak_kib(), zop_t.peak_kib()):7.3f}"
              f"{ratio(s.peak_kib(), zop_e.peak_kib()):7.3f}")
    print()


def main():
    ap = benchmark_arguments(__doc__, "the zop program", 5)
    ap.add_argument("--workdir", default="/tmp",
                    help="where the scratch directory goes (keep its path short: zop "
                         "sees only 8.3 names and paths up to 66 characters)")
    args = ap.parse_args()
    if args.install:
        install(PEER_PACKAGES)
    zop = args.binary or os.path.join(build_bench_preset("zop"), "zop")
    runs = 1 if args.smoke else args.runs
    describe_run(zop, runs, PEERS)
    # mkdtemp's names are 8 characters of [a-z0-9_] without a prefix: a valid
    # DOS name, so zop can see its current directory.
    work = tempfile.mkdtemp(prefix="", dir=args.workdir)
    failures = []
    try:
        src, flat = make_corpus(work, args.smoke)
        sizes = [os.path.getsize(p) for p in files_below(src).values()]
        trees = tree_benchmark(work, src, zop, runs, failures)
        decoding = decoder_benchmark(work, flat, zop, runs, failures)
        print_tree_tables(trees, len(sizes), sum(sizes), runs)
        print_decoder_table(decoding, len(sizes), sum(sizes), runs)
    except Failure as failure:
        failures.append(str(failure))
    finally:
        if not failures:
            shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"FAILURES (scratch directory {work} kept for the commands below):\n"
              + "\n".join(failures), file=sys.stderr)
        sys.exit(1)
    print("every extracted file is identical to its source")


if __name__ == "__main__":
    main()
