#!/usr/bin/env python3
"""scripts/check-delegates against planted trees, one case a row: a header's
member lines, whether the check must pass, and what its report must name.
The kept places of the real list (the SDK's models, the platform's
notification center) hold a raw delegate in every tree, so that the list
stays in use."""
import os
import sys

sys.dont_write_bytecode = True  # leaves the checkout as it is
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from planted import run_cases, write_files  # noqa: E402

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



def plant(root, line):
    write_files(root, {**KEPT_FILES, "src/Feature/PZFeature.h": "#pragma once\nclass PZFeature {\n" + line + "\n};\n"})


run_cases(CHECK, CASES, plant)
