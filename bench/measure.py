"""Running and measuring whole processes for the benchmark scripts."""

import argparse
import datetime
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
TIME = "/usr/bin/time"


class Failure(Exception):
    pass


def run_main(main):
    """Runs a script's main(): a failed check or command ends it with
    "FAILED: " and what failed on standard error, and exit status 1."""
    try:
        main()
    except (Failure, subprocess.CalledProcessError) as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)


class Sample:
    """Figures of one measured process; peak_kib is None when unknown."""

    def __init__(self, cpu, wall, peak_kib):
        self.cpu, self.wall, self.peak_kib = cpu, wall, peak_kib


class Series:
    """Samples of one tool over the runs: medians of the times, the largest
    peak."""

    def __init__(self):
        self.samples = []

    def add(self, sample):
        self.samples.append(sample)

    def cpu(self):
        return statistics.median(s.cpu for s in self.samples)

    def wall(self):
        return statistics.median(s.wall for s in self.samples)

    def peak_kib(self):
        peaks = [s.peak_kib for s in self.samples]
        return None if None in peaks else max(peaks)


def fresh_dir(path):
    """An empty directory at path (what stood there is removed)."""
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def find_file(directory, name):
    """The file in directory whose name matches name without case."""
    for entry in os.listdir(directory):
        if entry.lower() == name.lower():
            return os.path.join(directory, entry)
    raise Failure(f"{name} was not written in {directory}")


# Where the Canterbury and Calgary corpora are looked for, in this order.
CORPUS_CANDIDATES = [os.environ.get("ZOP_CORPUS"),
                     os.path.join(HERE, "..", "..", "shared", "corpus"),
                     "/work/shared/corpus"]


def corpus_root(smoke, work):
    """The folder holding canterbury/ and calgary/. A smoke run on a machine
    without the corpora makes two small files of its own in that layout, so
    that it still exercises every tool."""
    for candidate in CORPUS_CANDIDATES:
        if candidate and os.path.isdir(os.path.join(candidate, "canterbury")):
            return os.path.abspath(candidate)
    if not smoke:
        raise Failure("corpus not found: set ZOP_CORPUS to the folder that holds "
                      "canterbury/ and calgary/")
    root = os.path.join(work, "generated-corpus")
    os.makedirs(os.path.join(root, "canterbury"), exist_ok=True)
    os.makedirs(os.path.join(root, "calgary"), exist_ok=True)
    words = [b"archive", b"volume", b"entry", b"header", b"window", b"match", b"literal"]
    text = b" ".join(words[(i * 7 + i // 5) % len(words)] for i in range(4000)) + b"\n"
    with open(os.path.join(root, "canterbury", "grammar.lsp"), "wb") as f:
        f.write(text)
    with open(os.path.join(root, "calgary", "paper5"), "wb") as f:
        f.write(bytes((i * i + i // 3) % 251 for i in range(12000)) + text[:5000])
    return root


def command_text(argv, cwd):
    return f"cd {shlex.quote(cwd)} && {shlex.join(argv)} </dev/null"


def measured(argv, cwd=None, log=os.devnull, output=None):
    """Runs argv in cwd with standard input empty, standard output to output
    (to log when None) and standard error to log; raises Failure on a nonzero
    exit status.

    A child's peak resident set counts the memory of the process it was forked
    from, so the peak is taken from GNU time, a small process that forks the
    command itself; without it the peak is unknown (None). CPU time (user +
    system of the process and its children) comes from os.wait4, in
    microseconds where GNU time prints hundredths; it includes the millisecond
    or so of GNU time's own."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as peak_file:
        timed = [TIME, "-o", peak_file.name, "-f", "%M"] if os.path.exists(TIME) else []
        with open(log, "wb") as err, open(output or os.devnull, "wb") as out:
            start = time.perf_counter()
            proc = subprocess.Popen(timed + argv, cwd=cwd, stdin=subprocess.DEVNULL,
                                    stdout=out if output else err, stderr=err)
            _, status, usage = os.wait4(proc.pid, 0)
            wall = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            tail = ""
            if log != os.devnull:
                with open(log, "rb") as f:
                    tail = "\n" + f.read()[-2000:].decode("latin-1")
            raise Failure(f"exit status {proc.returncode} from: "
                          f"{command_text(argv, cwd or os.getcwd())}{tail}")
        peak = int(peak_file.read().split()[-1]) if timed else None
    return Sample(usage.ru_utime + usage.ru_stime, wall, peak)


def ratio(value, reference):
    return value / reference if value is not None and reference else float("nan")


def kib(value):
    return "-" if value is None else str(value)


def benchmark_arguments(doc, binary_name, default_runs):
    """The arguments both scripts take; binary comes back absolute or None."""
    ap = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    ap.add_argument("binary", nargs="?", type=os.path.abspath,
                    help=f"{binary_name} (default: build the bench preset)")
    ap.add_argument("--runs", type=int, default=default_runs)
    ap.add_argument("--smoke", action="store_true", help="one run on two small files")
    ap.add_argument("--install", action="store_true", help="apt-get install the peers")
    return ap


def build_bench_preset(target):
    """Configures and builds the bench preset (build/bench); returns its
    directory."""
    subprocess.run(["cmake", "--preset", "bench"], cwd=REPO, check=True,
                   stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "build/bench", "-j2", "--target", target], cwd=REPO,
                   check=True, stdin=subprocess.DEVNULL)
    return os.path.join(REPO, "build", "bench")


def install(packages):
    subprocess.run(["apt-get", "install", "-y", "--no-install-recommends"] + packages,
                   check=True, stdin=subprocess.DEVNULL)


def describe_run(binary, runs, tools):
    """Prints the date, the commit measured, the machine and the tools
    skipped because they are not installed."""
    head = subprocess.run(["git", "rev-parse", "--short", "HEAD"], cwd=REPO,
                          capture_output=True, text=True).stdout.strip()
    dirty = subprocess.run(["git", "status", "--porcelain", "--untracked-files=no", "src"],
                           cwd=REPO, capture_output=True, text=True).stdout.strip()
    inside = os.path.commonpath([REPO, binary]) == REPO
    print(f"date {datetime.datetime.now().isoformat(timespec='seconds')}, checkout at {head}"
          f"{' with uncommitted changes in src/' if dirty else ''}, binary {binary}"
          f"{'' if inside else ' (built elsewhere)'}, "
          f"{runs} run(s), {os.cpu_count()} CPUs, load {os.getloadavg()[0]:.2f}")
    missing = [t for t in tools if not shutil.which(t)]
    if not os.path.exists(TIME):
        missing.append(f"{TIME} (peak memory not measured)")
    if missing:
        print(f"skipped (not installed): {' '.join(missing)}")
    print()
