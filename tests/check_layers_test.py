#!/usr/bin/env python3
"""The include check finds each kind of forbidden include in a small tree and
passes a tree that keeps to the floors."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parent / "check_layers.py"

TREE = {
    "startup/run.h": '#include "commands/command_run.h"\n#include "host/host.h"\n',
    "commands/a.cc": '#include "catalogue/catalogue.h"\n#include "startup/run.h"\n',
    "catalogue/b.h": '#include "services/console.h"\n#include "commands/c.h"\n',
    "services/c.cc": '#include "format/archive_format.h"\n#include "catalogue/d.h"\n',
    "format/e.h": '#include "host/dos_names.h"\n#include "services/f.h"\n',
    "encoder/g.cc": '#include "codec/byte_io.h"\n#include "host/host.h"\n',
    "codec/h.cc": '#include <vector>\n#include "codec/i.h"\n  #  include "encoder/j.h"\n',
    "host/k.cc": '#include "host/host.h"\n#include "codec/l.h"\n',
    "tools/m.cc": "",
}

EXPECTED = [
    "catalogue/b.h:2: catalogue may not include commands/c.h",
    "codec/h.cc:3: codec may not include encoder/j.h",
    "commands/a.cc:2: commands may not include startup/run.h",
    "encoder/g.cc:2: encoder may not include host/host.h",
    "format/e.h:2: format may not include services/f.h",
    "host/k.cc:2: host may not include codec/l.h",
    "services/c.cc:2: services may not include catalogue/d.h",
    "tools/m.cc: folder tools has no place among the floors",
]


def run(src):
    done = subprocess.run([sys.executable, str(CHECK), str(src)], capture_output=True, text=True)
    lines = [line.replace(str(src) + "/", "") for line in done.stdout.splitlines()]
    return done.returncode, lines


def main():
    with tempfile.TemporaryDirectory() as directory:
        src = pathlib.Path(directory)
        for name, text in TREE.items():
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text(text)
        status, lines = run(src)
        assert status == 1, status
        assert lines == EXPECTED + ["8 forbidden include(s)"], lines
        for name in list(TREE):
            (src / name).write_text(TREE[name].split("\n")[0] + "\n")
        (src / "tools/m.cc").unlink()
        status, lines = run(src)
        assert (status, lines) == (0, ["include layers hold"]), (status, lines)
    print("the include check finds every forbidden include")


if __name__ == "__main__":
    main()
