#!/usr/bin/env python3
"""Checks that the sources of every component are formatted as .clang-format
says: every C and C++ file of the public headers, the core, the simulator (its
own .clang-format), the support library, the companions, orvoctl, the tests,
benchmarks, fuzz targets and examples. Exit status 0 when they are, 1 when a
file is not (or clang-format is missing), 77 (skipped) when the installed
clang-format is another major version than the one the style was written for:
versions format some constructs differently.

    check_format.py SOURCE_DIR [--fix]
"""
import re
import shutil
import subprocess
import sys
from pathlib import Path

STYLE_VERSION = 14  # Debian 12's clang-format
SKIPPED = 77


FOLDERS = ("include", "src", "emulator", "support", "recordings", "rhythms", "scoring", "tools", "tests", "bench",
           "fuzz", "examples")


def source_files(root):
    files = []
    for folder in FOLDERS:
        files += sorted(p for p in (root / folder).rglob("*")
                       if p.suffix in (".c", ".cpp", ".h") and "node_modules" not in p.parts)
    return files


def main():
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and sys.argv[2] != "--fix"):
        print(__doc__)
        return 2
    root = Path(sys.argv[1])
    tool = shutil.which("clang-format")
    if tool is None:
        print("clang-format is missing: run scripts/install-deps.sh")
        return 1
    version = subprocess.run([tool, "--version"], capture_output=True, text=True).stdout
    major = re.search(r"version (\d+)", version)
    if major is None or int(major.group(1)) != STYLE_VERSION:
        print(f"skipped: the style is checked with clang-format {STYLE_VERSION}; this is: {version.strip()}")
        return SKIPPED
    files = [str(f) for f in source_files(root)]
    if len(sys.argv) == 3:
        subprocess.run([tool, "-i", *files], check=True)
        return 0
    result = subprocess.run([tool, "--dry-run", "--Werror", *files], capture_output=True, text=True)
    if result.returncode != 0:
        unformatted = sorted({line.split(":")[0] for line in result.stderr.splitlines() if ": error:" in line})
        print("not formatted as .clang-format says (make format fixes them):\n  " + "\n  ".join(unformatted))
        return 1
    print(f"format: {len(files)} files of every component as .clang-format says")
    return 0


if __name__ == "__main__":
    sys.exit(main())
