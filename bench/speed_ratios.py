#!/usr/bin/env python3
"""The speed ratios of the program to its peers, in one command.

Usage: bench/speed_ratios.py [--runs N] [--startup-runs N] [--vs OTHER_ZOP] [--smoke] [--install]
                             [--all] [ZOP_BINARY]

Without ZOP_BINARY the script builds the bench preset (cmake --preset bench &&
cmake --build build/bench) and uses build/bench/zop.

1. Compressing: every corpus file is added to an archive of its own by one
   `zop a` process per file at the default method, at -c and at -m1, and
   compressed by one `xz -9e` and one `gzip -9` process per file. Ratios:
   default / xz -9e, -c / xz -9e, -m1 / gzip -9. One large file: `zop a` of
   book1 alone, and the same on one processor (taskset -c 0), where its
   passes follow one another. Ratio of wall time: book1 / one processor.
2. Decoding: one archive holding every corpus file (default method) is tested
   by one `zop t` process and extracted by one `zop e`; the same files
   compressed one by one with gzip -9 are decompressed by one `gzip -d -k`
   process. Ratios: zop t / gzip -d, zop e / gzip -d.
3. Start-up: `zop t` of an archive holding one 3-byte file beside `gzip -d`
   of a 3-byte file, a few hundred runs.

4. With --all, then the ratios of several workers and of many files:
   workers.py and many_files.py (1,000, 5,000 and 20,000 files) with the
   same program and number of runs.

With --vs, a second zop program (an earlier build, say) runs beside the
first in the same interleaving, its rows and ratios marked "(vs)".

Every figure is CPU time (user + system, os.wait4, microseconds), the median
over the runs of the total over the files of a run; wall time likewise; peak
memory is the largest resident set of any process of the command, taken by
GNU time in one run of its own (a process forked from this script would
count the script's memory). The tools run interleaved (A B C, A B C, ...),
so that drift of a shared machine hits all of them alike. The files that
zop e and gzip -d write are checked against their sources.

--smoke runs once on two small files and only checks that everything
round-trips; missing peer tools are skipped."""

import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keeps __pycache__ out of the source tree
from measure import (TIME, Failure, benchmark_arguments, build_bench_preset, corpus_root,
                     describe_run, find_file, fresh_dir, install, kib, ratio)

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS_SCRIPT = os.path.join(HERE, "corpus_8dot3.sh")
PEER_PACKAGES = ["gzip", "xz-utils", "time"]
PEERS = ["gzip", "xz"]
SMOKE_FILES = ["GRAMMAR.LSP", "PAPER5"]


def spawned(argv, cwd, stdout=None):
    """Runs argv in cwd (standard input empty, output to stdout or nowhere);
    returns (CPU seconds, wall seconds). Spawned without a fork of this
    script, so nothing of its own is counted."""
    null = os.open(os.devnull, os.O_RDWR)
    out = os.open(stdout, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644) if stdout else null
    try:
        start = time.perf_counter()
        pid = spawn_in(argv, cwd, null, out)
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    finally:
        if out != null:
            os.close(out)
        os.close(null)
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        raise Failure(f"exit status {code} from: cd {cwd} && {' '.join(argv)}")
    return usage.ru_utime + usage.ru_stime, wall


def spawn_in(argv, cwd, null, out):
    # posix_spawn has no working directory argument before Python 3.13: the
    # script steps into cwd around the spawn.
    here = os.getcwd()
    os.chdir(cwd)
    try:
        return os.posix_spawnp(argv[0], argv, os.environ, file_actions=[
            (os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, out, 1),
            (os.POSIX_SPAWN_DUP2, null, 2)])
    finally:
        os.chdir(here)


def peak_kib(argv, cwd, stdout=None):
    """The peak resident set of one run under GNU time; None without it."""
    if not os.path.exists(TIME):
        return None
    with tempfile.NamedTemporaryFile("r", suffix=".time") as f:
        with open(stdout or os.devnull, "wb") as out:
            subprocess.run([TIME, "-o", f.name, "-f", "%M"] + argv, cwd=cwd, check=True,
                           stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL)
        return int(f.read().split()[-1])


class Tool:
    """One command run once per input (or once), with its figures."""

    def __init__(self, name, steps, check=None, prepare=None):
        # steps: list of (argv, cwd, stdout file or None)
        self.name, self.steps, self.check, self.prepare = name, steps, check, prepare
        self.cpu, self.wall, self.peak = [], [], None

    def run(self):
        if self.prepare:
            self.prepare()
        cpu = wall = 0.0
        for argv, cwd, stdout in self.steps:
            c, w = spawned(argv, cwd, stdout)
            cpu, wall = cpu + c, wall + w
        self.cpu.append(cpu)
        self.wall.append(wall)
        if self.check:
            self.check()

    def measure_peak(self):
        if self.prepare:
            self.prepare()
        peaks = [peak_kib(argv, cwd, stdout) for argv, cwd, stdout in self.steps]
        self.peak = None if None in peaks else max(peaks)

    def median_cpu(self):
        return statistics.median(self.cpu)

    def median_wall(self):
        return statistics.median(self.wall)


def same_files(flat, directory, names, suffix=""):
    for name in names:
        got = find_file(directory, name + suffix)
        if not filecmp.cmp(os.path.join(flat, name), got, shallow=False):
            raise Failure(f"{got} differs from {name}")


def flat_corpus(work, smoke):
    """Every corpus file under its 8.3 name in work/FLAT; the sorted names."""
    src = os.path.join(work, "SRC")
    subprocess.run(["sh", CORPUS_SCRIPT, src, corpus_root(smoke, work)], check=True)
    flat = fresh_dir(os.path.join(work, "FLAT"))
    for top, _, files in os.walk(src):
        for name in files:
            if smoke and name not in SMOKE_FILES:
                continue
            target = os.path.join(flat, name)
            if os.path.exists(target):
                raise Failure(f"two corpus files named {name}")
            shutil.copyfile(os.path.join(top, name), target)
            os.chmod(target, 0o644)
    return flat, sorted(os.listdir(flat))


def zop_compressors(work, flat, names, zop, mark):
    tools = []
    for label, options in (("zop a", []), ("zop a -c", ["-c"]), ("zop a -m1", ["-m1"])):
        out = fresh_dir(os.path.join(work, "Z" + ("V" if mark else "") + str(len(tools))))

        def clear(out=out):
            for entry in os.listdir(out):
                os.remove(os.path.join(out, entry))

        steps = [([zop, "a"] + options + [os.path.join(out, f"F{i}"), name], flat, None)
                 for i, name in enumerate(names)]
        tools.append(Tool(label + mark, steps, prepare=clear))
    if "BOOK1" in names:
        for label, pin in (("zop a book1", []), ("zop a book1 (1 cpu)", ["taskset", "-c", "0"])):
            out = fresh_dir(os.path.join(work, "Z" + ("V" if mark else "") + str(len(tools))))
            steps = [(pin + [zop, "a", os.path.join(out, "B"), "BOOK1"], flat, None)]
            tools.append(Tool(label + mark, steps,
                              prepare=lambda out=out: fresh_dir(out)))
    return tools


def compressors(work, flat, names, zops):
    tools = []
    for zop, mark in zops:
        tools += zop_compressors(work, flat, names, zop, mark)
    for tool, level, suffix in (("xz", "-9e", ".xz"), ("gzip", "-9", ".gz")):
        if not shutil.which(tool):
            continue
        out = fresh_dir(os.path.join(work, tool.upper()))
        steps = [([tool, level, "-c", name], flat, os.path.join(out, name + suffix))
                 for name in names]
        tools.append(Tool(f"{tool} {level}", steps))
    return tools


def zop_decoders(work, flat, names, zop, mark):
    archive_dir = fresh_dir(os.path.join(work, "ARC" + ("V" if mark else "")))
    subprocess.run([zop, "a", os.path.join(archive_dir, "CORPUS")] + names, cwd=flat,
                   check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    archive = find_file(archive_dir, "CORPUS.ZOP")
    eout = os.path.join(work, "EOUT" + ("V" if mark else ""))
    return [
        Tool("zop t" + mark, [([zop, "t", archive], flat, None)]),
        Tool("zop e" + mark, [([zop, "e", archive], eout, None)],
             check=lambda: same_files(flat, eout, names),
             prepare=lambda: fresh_dir(eout)),
    ]


def decoders(work, flat, names, zops):
    tools = []
    for zop, mark in zops:
        tools += zop_decoders(work, flat, names, zop, mark)
    if shutil.which("gzip"):
        gz = fresh_dir(os.path.join(work, "GZ"))
        for name in names:
            with open(os.path.join(gz, name + ".gz"), "wb") as out:
                subprocess.run(["gzip", "-9", "-c", os.path.join(flat, name)], check=True,
                               stdout=out)
        packed = [name + ".gz" for name in names]

        def keep_packed():
            for entry in os.listdir(gz):
                if entry not in packed:
                    os.remove(os.path.join(gz, entry))

        tools.append(Tool("gzip -d", [(["gzip", "-d", "-k"] + packed, gz, None)],
                          check=lambda: same_files(flat, gz, names), prepare=keep_packed))
    return tools


def startup_tools(work, zops):
    small = fresh_dir(os.path.join(work, "SMALL"))
    with open(os.path.join(small, "ABC.TXT"), "wb") as f:
        f.write(b"abc")
    subprocess.run([zops[0][0], "a", "S3", "ABC.TXT"], cwd=small, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    tools = [Tool("zop t (3 bytes)" + mark, [([zop, "t", "S3"], small, None)])
             for zop, mark in zops]
    if shutil.which("gzip"):
        with open(os.path.join(small, "abc.gz"), "wb") as out:
            subprocess.run(["gzip", "-9", "-c", os.path.join(small, "ABC.TXT")], check=True,
                           stdout=out)
        tools.append(Tool("gzip -d (3 bytes)",
                          [(["gzip", "-d", "-c", "abc.gz"], small, None)]))
    return tools


def interleaved(tools, runs):
    for _ in range(runs):
        for tool in tools:
            tool.run()
    for tool in tools:
        tool.measure_peak()


def print_table(title, tools, scale, unit):
    print(title)
    print(f"{'tool':24}{'CPU ' + unit:>12}{'wall ' + unit:>12}{'peak KiB':>10}")
    for t in tools:
        digits = 3 if scale == 1 else 1 if scale == 1000 else 0
        print(f"{t.name:24}{t.median_cpu() * scale:12.{digits}f}"
              f"{t.median_wall() * scale:12.{digits}f}{kib(t.peak):>10}")
    print()


def cpu_ratio(tools, name, peer):
    found = {t.name: t for t in tools}
    if name not in found or peer not in found:
        return None
    return ratio(found[name].median_cpu(), found[peer].median_cpu())


def wall_ratio(tools, name, peer):
    found = {t.name: t for t in tools}
    if name not in found or peer not in found:
        return None
    return ratio(found[name].median_wall(), found[peer].median_wall())


def main():
    ap = benchmark_arguments(__doc__, "the zop program", 5)
    ap.add_argument("--startup-runs", type=int, default=300)
    ap.add_argument("--decoding-runs", type=int, default=30,
                    help="runs of the decoding commands, which take milliseconds")
    ap.add_argument("--vs", type=os.path.abspath, help="a second zop program run beside")
    ap.add_argument("--workdir", default="/tmp",
                    help="where the scratch directory goes (keep its path short)")
    ap.add_argument("--all", action="store_true",
                    help="then workers.py and many_files.py with the same program and runs")
    args = ap.parse_args()
    if args.install:
        install(PEER_PACKAGES)
    zop = args.binary or os.path.join(build_bench_preset("zop"), "zop")
    runs = 1 if args.smoke else args.runs
    startup_runs = 1 if args.smoke else args.startup_runs
    decoding_runs = 1 if args.smoke else args.decoding_runs
    zops = [(zop, "")] + ([(args.vs, " (vs)")] if args.vs else [])
    describe_run(zop, runs, PEERS)
    # mkdtemp's names are 8 characters of [a-z0-9_]: a valid DOS name.
    work = tempfile.mkdtemp(prefix="", dir=args.workdir)
    failed = True
    try:
        flat, names = flat_corpus(work, args.smoke)
        total = sum(os.path.getsize(os.path.join(flat, n)) for n in names)
        packing = compressors(work, flat, names, zops)
        interleaved(packing, runs)
        decoding = decoders(work, flat, names, zops)
        interleaved(decoding, decoding_runs)
        starting = startup_tools(work, zops)
        interleaved(starting, startup_runs)
        print_table(f"Compressing {len(names)} files, {total} bytes, one process per file "
                    f"(median of {runs} runs of the whole corpus)", packing, 1, "s")
        print_table(f"Decoding the same files in one process (median of {decoding_runs} runs)",
                    decoding, 1000, "ms")
        print_table(f"Start-up (median of {startup_runs} runs)", starting, 1e6, "us")
        print("Ratios of CPU time (target in brackets)")
        for _, mark in zops:
            for label, name, peer, target in (
                    ("default / xz -9e", "zop a", "xz -9e", "<= 1.0"),
                    ("-c / xz -9e", "zop a -c", "xz -9e", ""),
                    ("-m1 / gzip -9", "zop a -m1", "gzip -9", "<= 0.8"),
                    ("t / gzip -d", "zop t", "gzip -d", "<= 0.7"),
                    ("e / gzip -d", "zop e", "gzip -d", "<= 0.7"),
                    ("3-byte t / gzip -d", "zop t (3 bytes)", "gzip -d (3 bytes)", "<= 1.2")):
                value = cpu_ratio(packing + decoding + starting, name + mark, peer)
                if value is not None:
                    print(f"  {label + mark:28}{value:7.3f}  "
                          f"{('(' + target + ')') if target else ''}")
        print("Ratio of wall time (target in brackets)")
        for _, mark in zops:
            value = wall_ratio(packing, "zop a book1" + mark, "zop a book1 (1 cpu)" + mark)
            if value is not None:
                print(f"  {'book1 / one processor' + mark:28}{value:7.3f}  (<= 0.6)")
        failed = False
    except Failure as failure:
        print(f"FAILURE (scratch directory {work} kept): {failure}", file=sys.stderr)
    finally:
        if not failed:
            shutil.rmtree(work, ignore_errors=True)
    if args.all and not failed:
        failed = not run_the_others(zop, runs, args.smoke)
    sys.exit(1 if failed else 0)


def run_the_others(zop, runs, smoke):
    """The ratios of several workers and of many files (workers.py,
    many_files.py) with the same program and runs; whether both passed."""
    passed = True
    for script, extra in (("workers.py", []),
                          ("many_files.py", ["--counts", "1000,5000,20000"])):
        print(f"\n{script}", flush=True)
        argv = [sys.executable, os.path.join(HERE, script), zop]
        argv += ["--smoke"] if smoke else ["--runs", str(runs)] + extra
        passed = subprocess.run(argv).returncode == 0 and passed
    return passed


if __name__ == "__main__":
    main()
