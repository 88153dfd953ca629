#!/usr/bin/env python3
"""scripts/check-unopened against planted trees, one case a row: the files of
the tree, whether the check must pass, and what its report must name."""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]

TABLE = "# Architecture\n\n## Built, not opened\n\n| Header | What would open it |\n|---|---|\n{rows}\n## Next\n"
OPENED = {
    "src/App/main.cpp": '#include "Feature/Window.h"\n',
    "src/Feature/Window.h": "#pragma once\n",
    "src/Feature/Window.cpp": '#include "Feature/Window.h"\n',
}
PLANTED = {
    "src/Feature/Planted.h": "#pragma once\n",
    "src/Feature/Planted.cpp": '#include "Feature/Planted.h"\n#include "Feature/PlantedPart.h"\n',
    "src/Feature/PlantedPart.h": "#pragma once\n",
    "tests/Feature/tst_Planted.cpp": '#include "Feature/Planted.h"\n',
}


def row(header):
    return f"| `{header}` | a test says so |\n"


CASES = [
    ("only opened headers, empty table", {**OPENED}, "", True, "0 headers"),
    ("a planted test-only header not listed", {**OPENED, **PLANTED}, row("src/Feature/Planted.h"), False,
     "src/Feature/PlantedPart.h: only tests"),
    ("a planted test-only header, no rows", {**OPENED, **PLANTED}, "", False, "src/Feature/Planted.h: only tests"),
    ("the planted headers listed", {**OPENED, **PLANTED},
     row("src/Feature/Planted.h") + row("src/Feature/PlantedPart.h"), True, "2 headers"),
    ("a listed header the program opens", {**OPENED}, row("src/Feature/Window.h"), False,
     "src/Feature/Window.h is opened by the program"),
    ("a listed header that does not exist", {**OPENED}, row("src/Feature/Gone.h"), False, "no header src/Feature/Gone.h"),
    ("a bench-only header", {**OPENED, "src/Feature/Fast.h": "#pragma once\n", "bench/Feature/bench.cpp": '#include "Feature/Fast.h"\n'},
     "", False, "src/Feature/Fast.h: only tests"),
]

failures = 0
for name, files, rows, passes, says in CASES:
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        with open(os.path.join(root, "ARCHITECTURE.md"), "w", encoding="utf-8") as f:
            f.write(TABLE.format(rows=rows))
        done = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
        report = done.stdout + done.stderr
        if (done.returncode == 0) != passes or says not in report:
            failures += 1
            print(f"FAIL {name}: exit {done.returncode}, wanted {'success' if passes else 'failure'} naming {says!r}:\n{report}")
        else:
            print(f"PASS {name}")
sys.exit(1 if failures else 0)
