#!/usr/bin/env python3
"""Checks that a companion library exports only what its header documents: every
name the shared library exports is declared in the header with a comment in its
paragraph (the lines from the blank line before the declaration down to it).
Exit status 0 when every export has one.

    check_export_docs.py --library LIB --header HEADER [--nm NM] [--nm-flags FLAGS] [--symbol-prefix P]
"""
import argparse
import re
import sys
from pathlib import Path

from check_api_docs import add_symbol_arguments, exported_names


def paragraphs(header_text):
    """The header's paragraphs: runs of lines between blank lines."""
    return [block for block in re.split(r"\n\s*\n", header_text) if block.strip()]


def documented_names(header_text):
    """{name: documented} of every function the header declares."""
    names = {}
    for block in paragraphs(header_text):
        has_comment = "/*" in block
        for name in re.findall(r"^\w+_API\b[^;(]*?\b(\w+)\(", block, flags=re.MULTILINE):
            names[name] = has_comment
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--library", required=True)
    parser.add_argument("--header", required=True)
    add_symbol_arguments(parser)
    args = parser.parse_args()

    declared = documented_names(Path(args.header).read_text())
    exported = exported_names(args.library, args.nm, args.nm_flags, args.symbol_prefix)
    header = Path(args.header).name
    errors = [f"{name}: exported but not declared in {header}" for name in sorted(exported - declared.keys())]
    errors += [f"{name}: declared in {header} without a comment saying what it does"
               for name in sorted(exported & declared.keys()) if not declared[name]]
    for error in errors:
        print(error)
    if not errors:
        print(f"{header}: all {len(exported)} exports declared with a comment")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
