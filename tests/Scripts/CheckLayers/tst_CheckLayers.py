#!/usr/bin/env python3
"""scripts/check-layers on a copy of the tree, as it stands and with one
include planted: the copy passes, each planted fault fails with its reason."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", ".."))
KEPT = (".h", ".cpp", ".c", "CMakeLists.txt")

# (name, file the include goes into, header it includes, layers.txt line replaced or None, expected text)
CASES = [
    ("service cycle", "service/Stores/ServiceDatabase.cpp", "service/Modules/ServiceModule.h",
     ("service/Stores: service/Wire", "service/Stores: service/Modules service/Wire"),
     "cycle between folders: service/"),
    ("service include upwards", "service/Wire/WireMessage.cpp", "service/Core/ServiceCore.h", None,
     "includes service/Core, not allowed for service/Wire"),
    ("src cycle", "src/Platform/Bundle.cpp", "Helpers/Utilities/PZCommonUtility.h",
     ("src/Platform: src/Config src/ModuleEntries src/Threading",
      "src/Platform: src/Config src/Helpers/Utilities src/ModuleEntries src/Threading"),
     "cycle between folders"),
]


def copy_tree(into):
    for top in ("src", "service"):
        for dirpath, _, filenames in os.walk(os.path.join(ROOT, top)):
            for name in filenames:
                if name.endswith(KEPT):
                    source = os.path.join(dirpath, name)
                    target = os.path.join(into, os.path.relpath(source, ROOT))
                    os.makedirs(os.path.dirname(target), exist_ok=True)
                    shutil.copy(source, target)
    os.makedirs(os.path.join(into, "scripts"))
    shutil.copy(os.path.join(ROOT, "scripts", "layers.txt"), os.path.join(into, "scripts", "layers.txt"))
    # Its floor table is held to layers.txt.
    shutil.copy(os.path.join(ROOT, "ARCHITECTURE.md"), os.path.join(into, "ARCHITECTURE.md"))


def run(into):
    # The checkout's own check, pointed at the copy.
    done = subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "check-layers"), "--root", into],
                          capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


class CheckLayers(unittest.TestCase):
    def fresh_copy(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        copy_tree(self.folder.name)

    def test_tree_as_it_stands_passes(self):
        self.fresh_copy()
        code, output = run(self.folder.name)
        self.assertEqual(code, 0, output)

    def test_planted_faults_fail(self):
        for name, into, header, line, expected in CASES:
            with self.subTest(name):
                self.fresh_copy()
                path = os.path.join(self.folder.name, into)
                self.assertTrue(os.path.isfile(path), into)
                self.assertTrue(os.path.isfile(os.path.join(self.folder.name, header)) or
                                os.path.isfile(os.path.join(self.folder.name, "src", header)), header)
                with open(path, "a", encoding="utf-8") as f:
                    f.write(f'\n#include "{header}"\n')
                if line:
                    layers = os.path.join(self.folder.name, "scripts", "layers.txt")
                    with open(layers, encoding="utf-8") as f:
                        text = f.read()
                    old, new = line
                    self.assertIn(old + "\n", text)
                    with open(layers, "w", encoding="utf-8") as f:
                        f.write(text.replace(old + "\n", new + "\n"))
                code, output = run(self.folder.name)
                self.assertNotEqual(code, 0, output)
                self.assertIn(expected, output)


if __name__ == "__main__":
    unittest.main()
