#!/bin/sh
# Checks that a build writes the same archives and prints the same output as
# a reference build of another revision (main by default): the corpus, under
# 8.3 names, is archived with `a -r` at many settings by both, and the
# archives and standard output are compared byte for byte; then each archive
# is tested (`t -r`) and extracted (`x`) by both, comparing standard output
# and every extracted file.
#
# Usage: bench/stream_identity.sh [--ref REV] [--jobs N] [ZOP]
#   ZOP   the build under test (default build/release/zop of this checkout,
#         built here when missing)
# The corpus is found as the other benchmarks find it: ZOP_CORPUS, else
# ../shared/corpus beside the checkout, else /work/shared/corpus.
#   REV   the reference revision (default main); its tree is exported with
#         `git archive` and built once into ${TMPDIR:-/tmp}/zop-ref-<commit>
# Settings may be replaced through ZOP_IDENTITY_SETTINGS (one per line).
# Exit status 0 when everything agrees, 1 with the differences named.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
ref=main
jobs=8
while [ $# -gt 0 ]; do
  case "$1" in
    --ref) ref=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) break ;;
  esac
done
new=${1:-}
if [ -z "$new" ]; then
  (cd "$here" && cmake --preset release >/dev/null && cmake --build build/release >/dev/null)
  new=$here/build/release/zop
fi
new=$(cd "$(dirname "$new")" && pwd)/$(basename "$new")

commit=$(git -C "$here" rev-parse --short=12 "$ref")
refdir=${TMPDIR:-/tmp}/zop-ref-$commit
# Runs started at the same time build the reference once: the first takes
# the lock and builds, the others wait and use its program.
exec 8>"$refdir.lock"
flock 8
if [ ! -x "$refdir/build/release/zop" ]; then
  rm -rf "$refdir"
  mkdir -p "$refdir"
  git -C "$here" archive "$commit" | tar -x -C "$refdir"
  (cd "$refdir" && cmake --preset release >/dev/null && cmake --build build/release >/dev/null)
fi
flock -u 8
refzop=$refdir/build/release/zop

# A scratch directory of 8 characters, so that it is a DOS path.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zidXXXXX")
trap 'rm -rf "$scratch"' EXIT
corpus=${ZOP_CORPUS:-}
[ -n "$corpus" ] || [ ! -d "$here/../shared/corpus" ] || corpus=$here/../shared/corpus
[ -n "$corpus" ] || corpus=/work/shared/corpus
sh "$here/bench/corpus_8dot3.sh" "$scratch/corpus" "$corpus"
cp "$scratch/corpus/CALGARY/PAPER2" "$scratch/corpus/DICT"

settings=${ZOP_IDENTITY_SETTINGS:-"
-c
-m1
-m2
-m3
-m4
-m1 -c
-hc1024
-hc316 -hz27
-2
-0
-0 -m1
-ho
-ho -m1
-hu..\\DICT
-h0200
-hz30 -m3"}

# One setting: both builds in their own copy, the same relative paths.
run_one() {
  n=$1
  shift
  for side in ref new; do
    zop=$refzop
    [ "$side" = new ] && zop=$new
    root=$scratch/s$n/$side
    mkdir -p "$root/out"
    cp -rp "$scratch/corpus/CALGARY" "$scratch/corpus/CANTERBU" "$scratch/corpus/DICT" "$root/"
    (
      cd "$root"
      mkdir C && mv CALGARY CANTERBU C/
      cd C
      "$zop" a -r "$@" ../A '*.*' </dev/null >../add.txt 2>&1 || echo "status $?" >>../add.txt
      "$zop" t -r "$@" ../A </dev/null >../test.txt 2>&1 || echo "status $?" >>../test.txt
      cd ../out
      "$zop" x "$@" ../A </dev/null >../extract.txt 2>&1 || echo "status $?" >>../extract.txt
    ) &
  done
  wait
  for f in A.ZOP a.zop add.txt test.txt extract.txt; do
    [ -e "$scratch/s$n/ref/$f" ] || continue
    cmp -s "$scratch/s$n/ref/$f" "$scratch/s$n/new/$f" || echo "DIFFER [$*] $f"
  done
  diff -r "$scratch/s$n/ref/out" "$scratch/s$n/new/out" >/dev/null || echo "DIFFER [$*] extracted files"
  # New files and directories are created in lower case.
  (cd "$scratch/s$n/new/C" && find . -type f) | while IFS= read -r f; do
    lower=$(printf '%s' "$f" | tr A-Z a-z)
    cmp -s "$scratch/s$n/new/C/$f" "$scratch/s$n/new/out/$lower" || echo "DIFFER [$*] $f extracted"
  done
  rm -rf "$scratch/s$n"
}

echo "reference $refzop ($ref = $commit)"
echo "under test $new"
n=0
result=$scratch/result
: >"$result"
running=0
printf '%s\n' "$settings" | {
  while IFS= read -r line; do
    n=$((n + 1))
    # shellcheck disable=SC2086
    run_one "$n" $line >>"$result" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
      wait
      running=0
    fi
  done
  wait
}
count=$(printf '%s\n' "$settings" | wc -l)
if [ -s "$result" ]; then
  cat "$result"
  exit 1
fi
echo "identical archives, output and extracted files at $count settings"
