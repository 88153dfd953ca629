#!/usr/bin/env python3
"""scripts/check-desktop against copies of the project's src/, one planted
file a row: where it goes, its text, whether the check must pass, and what
its report must name."""
import os
import sys

sys.dont_write_bytecode = True  # leaves the checkout as it is
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from planted import copy_folders, run_cases, write_files  # noqa: E402

CHECK, SOURCE = sys.argv[1], sys.argv[2]
PASSES = "only src/Platform/ asks"
CASES = [
    ("the tree as it is", None, None, True, PASSES),
    ("a feature asks for Wayland", "src/Capture/Clip/Planted.cpp",
     "#include \"Platform/DesktopSession.h\"\nbool f() { return DesktopSession::isWayland(); }\n", False,
     "src/Capture/Clip/Planted.cpp:2: asks DesktopSession"),
    ("a feature asks for the kind", "src/App/Planted.cpp",
     "bool f() {\n    return DesktopSession :: current() == DesktopSession::Kind::X11;\n}\n", False,
     "src/App/Planted.cpp:2: asks DesktopSession"),
    ("a feature talks to the X server", "src/Capture/Shades/Planted.cpp", "#include <xcb/xcb.h>\n", False,
     "src/Capture/Shades/Planted.cpp:1: includes <xcb/xcb.h>"),
    ("a feature includes Xlib", "src/Agent/Planted.h", "#pragma once\n#  include <X11/Xlib.h>\n", False,
     "src/Agent/Planted.h:2: includes <X11/Xlib.h>"),
    ("a feature reads the session's variable", "src/Popup/Planted.cpp",
     "bool f()\n{\n    return qEnvironmentVariableIsSet(\"WAYLAND_DISPLAY\");\n}\n", False,
     "src/Popup/Planted.cpp:3: reads which desktop this is"),
    ("a feature asks Qt's plug-in", "src/Capture/Clip/Planted.cpp",
     "bool f() { return QGuiApplication::platformName() == QLatin1String(\"wayland\"); }\n", False,
     "src/Capture/Clip/Planted.cpp:1: reads which desktop this is"),
    ("a variable of its own", "src/Agent/Planted.cpp",
     "auto f() { return qgetenv(\"RAVELO_DISPLAY\") + \"// not a comment\"; }\n", True, PASSES),
    ("in a comment", "src/Capture/Record/Planted.cpp",
     "// DesktopSession::isWayland() is asked in the platform layer\n/* #include <xcb/xcb.h> */\n"
     "// qEnvironmentVariableIsSet(\"WAYLAND_DISPLAY\")\n", True, PASSES),
    ("in the platform layer", "src/Platform/Recording/Planted.cpp",
     "#include <xcb/xcb.h>\nbool f() { return DesktopSession::isWayland(); }\n", True, PASSES),
]


def plant(root, path, text):
    copy_folders(SOURCE, root, ("src",))
    if path:
        write_files(root, {path: text})


run_cases(CHECK, CASES, plant)
