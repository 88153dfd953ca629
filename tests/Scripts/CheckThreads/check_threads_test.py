#!/usr/bin/env python3
"""scripts/check-threads against copies of the project's src/ and service/,
one planted file a row: where it goes, its text, whether the check must pass,
and what its report must name."""
import os
import shutil
import subprocess
import sys
import tempfile

CHECK, SOURCE = sys.argv[1], sys.argv[2]
CASES = [
    ("the tree as it is", None, None, True, "only in src/Threading"),
    ("a std::thread in the SDK", "src/SDK/Planted.cpp", "void f() { std::thread t([] {}); t.join(); }\n",
     False, "src/SDK/Planted.cpp:1: std::thread"),
    ("a std::thread in the service", "service/Modules/Planted.h", "#pragma once\nstruct S {\n    std::thread m_t;\n};\n",
     False, "service/Modules/Planted.h:3: std::thread"),
    ("a QThread member", "src/Transfer/Planted.h", "#pragma once\nclass P {\n    QThread m_thread;\n};\n",
     False, "src/Transfer/Planted.h:3: QThread"),
    ("a pthread", "src/Agent/Planted.cpp", "void f() { pthread_t t; pthread_create(&t, 0, 0, 0); }\n",
     False, "pthread_create"),
    ("std::async", "src/Popup/Planted.cpp", "auto f = std::async([] {});\n", False, "std::async"),
    ("asking, not starting", "src/Agent/Planted.cpp",
     "#include <thread>\nint n = std::thread::hardware_concurrency() + QThread::idealThreadCount();\n"
     "std::thread::id id; QThread* t = QThread::currentThread();\n", True, "only in src/Threading"),
    ("in a comment", "src/Agent/Planted.cpp", "// a std::thread would do\n", True, "only in src/Threading"),
    ("in the threading folder", "src/Threading/Planted.cpp", "void f() { std::thread t([] {}); t.join(); }\n",
     True, "only in src/Threading"),
]

failures = 0
with tempfile.TemporaryDirectory() as scratch:
    for name, path, text, passes, says in CASES:
        root = os.path.join(scratch, "tree")
        shutil.rmtree(root, ignore_errors=True)
        for top in ("src", "service"):
            shutil.copytree(os.path.join(SOURCE, top), os.path.join(root, top))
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
