#!/bin/sh
# Copies the Canterbury and Calgary corpora into DIR under DOS 8.3 names:
# DIR/CANTERBU/ALICE29.TXT, DIR/CALGARY/BOOK1, ... (cp.html becomes CP.HTM).
# Usage: bench/corpus_8dot3.sh DIR [CORPUS_ROOT]
set -eu
dest=$1
root=${2:-$(cd "$(dirname "$0")/../.." && pwd)/shared/corpus}
for set in canterbury calgary; do
  short=$(printf '%s' "$set" | cut -c1-8 | tr a-z A-Z)
  mkdir -p "$dest/$short"
  for f in "$root/$set"/*; do
    [ -f "$f" ] || continue
    name=$(basename "$f")
    base=${name%%.*}
    ext=""
    case "$name" in *.*) ext=${name##*.} ;; esac
    base=$(printf '%s' "$base" | cut -c1-8 | tr a-z A-Z)
    ext=$(printf '%s' "$ext" | cut -c1-3 | tr a-z A-Z)
    if [ -n "$ext" ]; then short_name="$base.$ext"; else short_name="$base"; fi
    cp "$f" "$dest/$short/$short_name"
  done
done
