#!/usr/bin/env python3
"""scripts/check-delegates against planted trees, one case a row: a header's
member lines, whether the check must pass, and what its report must name.
The kept places of the real list (the SDK's models, the platform's
notification center) hold a raw delegate in every tree, so that the list
stays in use."""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]
KEPT_FILES = {
    "src/SDK/UserProfileModel.h": "class UserProfileModel {\n    UserProfileModelDelegate* m_delegate;\n};\n",
    "src/Platform/UserNotificationCenter.h":
        "class UserNotificationCenter {\n    UserNotificationCenterDelegate* m_delegate = nullptr;\n};\n",
}
CASES = [
    ("held", "    PZDelegatePointer<PZFeatureDelegate> m_delegate;", True, "every delegate member"),
    ("raw with a default", "    PZFeatureDelegate* m_delegate = nullptr;", False, "m_delegate holds a PZFeatureDelegate"),
    ("raw without one", "    PZFeatureDelegate *m_uiDelegate;", False, "m_uiDelegate holds a PZFeatureDelegate"),
    ("raw field of a job", "        PZFeatureDelegate* delegate{nullptr};", False, "delegate holds a PZFeatureDelegate"),
    ("in a comment", "    // PZFeatureDelegate* m_delegate;", True, "every delegate member"),
    ("a parameter, not a member", "    void setDelegate(PZFeatureDelegate* delegate);", True, "every delegate member"),
]

failures = 0
for name, line, passes, says in CASES:
    with tempfile.TemporaryDirectory() as root:
        files = dict(KEPT_FILES)
        files["src/Feature/PZFeature.h"] = "#pragma once\nclass PZFeature {\n" + line + "\n};\n"
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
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
