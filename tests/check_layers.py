#!/usr/bin/env python3
"""Checks that every source folder includes only the folders below it.

Usage: tests/check_layers.py [SRC_DIR]   (default: the src/ beside tests/)

Prints each forbidden include as FILE:LINE: FOLDER may not include TARGET
and exits 1 when there is one. The floors, top to bottom:

  startup    composes the run; may include every floor below
  commands   the command families
  catalogue  the archive walk, the selection list, the disk scan
  services   console, file services, volumes, work files
  format     the archive's byte layout
  encoder    the compressor, over the codec
  codec      the compressed stream format and the decoder
  host       the DOS view of the operating system

The codec and the encoder know nothing of the program or the host; the
host and the codec include no other floor.
"""
import pathlib
import re
import sys

ALLOWED = {
    "startup": {"commands", "catalogue", "services", "format", "encoder", "codec", "host"},
    "commands": {"catalogue", "services", "format", "encoder", "codec", "host"},
    "catalogue": {"services", "format", "encoder", "codec", "host"},
    "services": {"format", "encoder", "codec", "host"},
    "format": {"host"},
    "encoder": {"codec"},
    "codec": set(),
    "host": set(),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def violations(src):
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cc") or path.parent == src:
            continue
        folder = path.relative_to(src).parts[0]
        if folder not in ALLOWED:
            found.append(f"{path}: folder {folder} has no place among the floors")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1).split("/")[0] if "/" in match.group(1) else None
            if target == folder:
                continue
            if target not in ALLOWED[folder]:
                found.append(f"{path}:{number}: {folder} may not include {match.group(1)}")
    return found


def main():
    src = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else (
        pathlib.Path(__file__).resolve().parent.parent / "src")
    found = violations(src)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} forbidden include(s)")
        return 1
    print("include layers hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
