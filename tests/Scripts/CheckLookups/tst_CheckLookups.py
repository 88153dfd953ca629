#!/usr/bin/env python3
"""scripts/check-lookups against copies of the project's src/, one change a
row: a file planted (or a kept call taken out), whether the check must pass,
and what its report must name."""
import os
import sys

sys.dont_write_bytecode = True  # leaves the checkout as it is
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from planted import copy_folders, run_cases, write_files  # noqa: E402

CHECK, SOURCE = sys.argv[1], sys.argv[2]
KEPT_FILE = "src/Capture/Recording/PZScreenFrameSource.cpp"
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
    ("a new shared object defined inline", "src/Agent/PZPlanted.h", "#pragma once\nclass PZPlanted {\npublic:\n"
     "    static PZPlanted& shared()\n    {\n        static PZPlanted one;\n        return one;\n    }\n};\n", False,
     "src/Agent/PZPlanted.h:4: PZPlanted::shared() hands out"),
    ("a constant table is no shared object", "src/Agent/PZPlanted.h", "#pragma once\nclass PZPlanted {\npublic:\n"
     "    static const QStringList& names();\n};\n", True, "looked up only by their owners"),
    ("a kept place that no longer looks up", KEPT_FILE, "\n", False,
     f"{KEPT_FILE} no longer reaches X11Display::current()"),
]



def plant(root, path, text):
    copy_folders(SOURCE, root, ("src",))
    if path:
        write_files(root, {path: text})


run_cases(CHECK, CASES, plant)
