#!/usr/bin/env python3
"""scripts/check-threads against copies of the project's src/ and service/,
one planted file a row: where it goes, its text, whether the check must pass,
and what its report must name."""
import os
import sys

sys.dont_write_bytecode = True  # leaves the checkout as it is
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from planted import copy_folders, run_cases, write_files  # noqa: E402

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



def plant(root, path, text):
    copy_folders(SOURCE, root, ("src", "service"))
    if path:
        write_files(root, {path: text})


run_cases(CHECK, CASES, plant)
