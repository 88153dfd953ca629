#!/usr/bin/env python3
"""scripts/check-lookups against copies of the project's src/, one change a
row: a file planted (or a kept call taken out), whether the check must pass,
and what its report must name."""
import os
import shutil
import subprocess
import sys
import tempfile

CHECK, SOURCE = sys.argv[1], sys.argv[2]
KEPT_FILE = "src/Capture/Shades/PZWindowSystem.cpp"
CASES = [
    ("the tree as it is", None, None, True, "looked up only by their owners"),
    ("a feature reaches another folder's object", "src/Agent/Planted.cpp",
     "void f() { PZShadeStacking::shared().watch(); }\n", False,
     "src/Agent/Planted.cpp:1: PZShadeStacking::shared() is looked up here"),
    ("a feature reaches the SDK's session", "src/Popup/Planted.cpp",
     "void f() { RiZevadoRED :: sharedInstance(); }\n", False, "RiZevadoRED::sharedInstance() is looked up"),
    ("the hub looks it up", "src/App/Planted.cpp", "void f() { PZShadeStacking::shared(); }\n", True,
     "looked up only by their owners"),
    ("the owner's folder keeps its own", "src/Capture/Shades/Planted.cpp",
     "void f() { PZShadeStacking::shared(); }\n", True, "looked up only by their owners"),
    ("a new shared object", "src/Agent/PZPlanted.h", "#pragma once\nclass PZPlanted {\npublic:\n"
     "    static PZPlanted* shared();\n};\n", False, "src/Agent/PZPlanted.h:4: PZPlanted::shared() hands out"),
    ("a constant table is no shared object", "src/Agent/PZPlanted.h", "#pragma once\nclass PZPlanted {\npublic:\n"
     "    static const QStringList& names();\n};\n", True, "looked up only by their owners"),
    ("a kept place that no longer looks up", KEPT_FILE, "\n", False,
     f"{KEPT_FILE} no longer reaches X11Display::shared()"),
]

failures = 0
with tempfile.TemporaryDirectory() as scratch:
    for name, path, text, passes, says in CASES:
        root = os.path.join(scratch, "tree")
        shutil.rmtree(root, ignore_errors=True)
        shutil.copytree(os.path.join(SOURCE, "src"), os.path.join(root, "src"))
        if path:
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
        report = done.stdout + done.stderr
        if (done.returncode == 0) != passes or says not in report:
            failures += 1
            print(f"FAIL {name}: exit {done.returncode}, wanted {'success' if passes else 'failure'} naming {says!r}:\n{report}")
        else:
            print(f"PASS {name}")
sys.exit(1 if failures else 0)
