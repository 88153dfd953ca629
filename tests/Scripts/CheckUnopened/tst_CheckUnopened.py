#!/usr/bin/env python3
"""scripts/check-unopened against planted trees, one case a row: the files of
the tree, whether the check must pass, and what its report must name."""
import os
import sys

sys.dont_write_bytecode = True  # leaves the checkout as it is
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from planted import run_cases, write_files  # noqa: E402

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

ENTRY = {
    "src/App/Shell.h": "#pragma once\nclass Shell {\n    void startUpgrade();\n};\n",
    "src/App/Shell.cpp": '#include "App/Shell.h"\n// startUpgrade() is where the upgrade begins\nvoid Shell::startUpgrade() {}\n',
}
ENTRY_ROW = "| `Shell::startUpgrade()` in `src/App/Shell.cpp` | a menu item |\n"


def tests_cmake(labels):
    """The planted test's CMakeLists.txt, its labels as given (a comment naming the label is no label)."""
    return {"tests/Feature/CMakeLists.txt": "# the planted class\n"
                                            "ravelo_test(SOURCES tst_Planted.cpp  # unopened\n"
                                            f"  LIBS feature $<TARGET_FILE:x> {labels})\n"}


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
    ("an entry point nothing calls", {**OPENED, **ENTRY}, ENTRY_ROW, True, "1 entry points"),
    ("an entry point now called", {**OPENED, **ENTRY, "src/App/Menu.cpp": "void m(Shell* s) { s->startUpgrade(); }\n"},
     ENTRY_ROW, False, "src/App/Menu.cpp:1: calls Shell::startUpgrade()"),
    ("an entry point no longer defined", {**OPENED, "src/App/Shell.cpp": "void Shell::other() {}\n"}, ENTRY_ROW, False,
     "src/App/Shell.cpp defines no Shell::startUpgrade()"),
    ("a test of a listed header without the label", {**OPENED, **PLANTED, **tests_cmake("LABELS unit")},
     row("src/Feature/Planted.h") + row("src/Feature/PlantedPart.h"), False,
     "tests/Feature/CMakeLists.txt:2: tst_Planted includes src/Feature/Planted.h"),
    ("a test of a listed header labelled", {**OPENED, **PLANTED, **tests_cmake("LABELS unit\n  unopened TIMEOUT 60")},
     row("src/Feature/Planted.h") + row("src/Feature/PlantedPart.h"), True, "their tests labelled"),
    ("an opened header's test needs no label", {**OPENED, "tests/Feature/tst_Window.cpp": '#include "Feature/Window.h"\n',
                                               "tests/Feature/CMakeLists.txt": "ravelo_test(SOURCES tst_Window.cpp)\n"},
     "", True, "0 headers"),
    ("a bench-only header", {**OPENED, "src/Feature/Fast.h": "#pragma once\n", "bench/Feature/bench.cpp": '#include "Feature/Fast.h"\n'},
     "", False, "src/Feature/Fast.h: only tests"),
]



def plant(root, files, rows):
    write_files(root, {**files, "ARCHITECTURE.md": TABLE.format(rows=rows)})


run_cases(CHECK, CASES, plant)
