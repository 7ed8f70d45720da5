#!/usr/bin/env python3
"""Checks that the version is written once: project(VERSION) in CMakeLists.txt.
The Python package's version and every place the documents name the current
version must say the same. Exit status 0 when they do.

    check_version.py SOURCE_TREE VERSION
"""
import re
import sys
from pathlib import Path

# Where the documents name the current version, and how.
MENTIONS = [
    ("README.md", r"liborvo\.so\.(\d+\.\d+\.\d+\.\d+)"),
    ("docs/orvoctl.md", r'"liborvo (\d+\.\d+\.\d+\.\d+)"'),
    ("include/orvo.h", r'@brief The library version "(\d+\.\d+\.\d+\.\d+)"'),
]
PYTHON_VERSION = ("python/orvo/_version.py", r'^VERSION = "([^"]+)"$')


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    root, version = Path(sys.argv[1]), sys.argv[2]
    errors = []
    for name, pattern in MENTIONS + [PYTHON_VERSION]:
        found = re.findall(pattern, (root / name).read_text(), flags=re.MULTILINE)
        if not found:
            errors.append(f"{name}: names no version (looked for {pattern})")
        errors += [f"{name}: says {other}, the project is {version}" for other in found if other != version]
    pyproject = (root / "python" / "pyproject.toml").read_text()
    if not re.search(r'^dynamic = \["version"\]$', pyproject, flags=re.MULTILINE):
        errors.append("python/pyproject.toml: the version is not taken from orvo/_version.py")
    for error in errors:
        print(error)
    if not errors:
        print(f"version {version}: the Python package and the documents say the same")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
