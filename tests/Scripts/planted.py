"""Runs a house check against planted trees: one temporary tree a case, filled
by the caller, then `<check> --root <tree>`; a case passes when the check's
verdict and report are the ones wanted."""
import os
import shutil
import subprocess
import sys
import tempfile


def write_files(root, files):
    for path, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as f:
            f.write(text)


def copy_folders(source, root, folders):
    for folder in folders:
        shutil.copytree(os.path.join(source, folder), os.path.join(root, folder))


def run_cases(check, cases, plant):
    """Each case is (name, *what_to_plant, passes, says): `plant(root, *what_to_plant)`
    fills the tree, the check must succeed when `passes` and its report name `says`.
    Exits with 1 when a case failed."""
    failures = 0
    for name, *what, passes, says in cases:
        with tempfile.TemporaryDirectory() as root:
            plant(root, *what)
            done = subprocess.run([sys.executable, check, "--root", root], capture_output=True, text=True)
        report = done.stdout + done.stderr
        if (done.returncode == 0) != passes or says not in report:
            failures += 1
            print(f"FAIL {name}: exit {done.returncode}, wanted {'success' if passes else 'failure'} naming {says!r}:\n{report}")
        else:
            print(f"PASS {name}")
    sys.exit(1 if failures else 0)
