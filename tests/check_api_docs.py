#!/usr/bin/env python3
"""Checks the API reference: Doxygen builds it from the public header without a
single warning, and every name the shared library exports has its own documented
entry there (a description, and Doxygen's own checks of every argument and
result). Exit status 0 when both hold.

    check_api_docs.py --doxygen DOXYGEN --doxyfile DOXYFILE --library LIBORVO
"""
import argparse
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path

# Names the C++ runtime and the sanitizers add to every shared library.
FOREIGN_SYMBOL = re.compile(
    r"^(std::|__gnu_cxx::|void std::|typeinfo|vtable for std|operator|_init$|_fini$|_edata$|_end$|"
    r"__bss_start$|__(odr_asan|asan|tsan|ubsan|sanitizer))"
)


def exported_names(library, nm, nm_flags, symbol_prefix):
    """Base names (no argument list, no ABI tag) of the library's defined exported symbols."""
    listing = subprocess.run(
        [nm, *nm_flags.split(), "-C", "--defined-only", library], check=True, capture_output=True, text=True
    ).stdout
    names = set()
    for line in listing.splitlines():
        match = re.match(r"^[0-9a-f]+ [A-Za-z] (.+)$", line)
        if not match:
            continue
        name = match.group(1)
        if symbol_prefix and name.startswith(symbol_prefix):
            name = name[len(symbol_prefix):]
        if FOREIGN_SYMBOL.match(name) or " std::" in name:
            continue
        base = re.sub(r"\(.*$", "", name)
        base = re.sub(r"\[abi:[a-z0-9]+\]", "", base)
        names.add(base.split(" ")[-1])
    return names


def add_symbol_arguments(parser):
    """The arguments that say how the target's nm lists a library's exports."""
    parser.add_argument("--nm", default="nm", help="the target's nm")
    parser.add_argument("--nm-flags", default="-D", help="selects the exported symbols (ELF: -D)")
    parser.add_argument("--symbol-prefix", default="", help="put before C names by the object format")


def run_doxygen(doxygen, doxyfile, output):
    """Runs Doxygen into output; returns its warnings (empty when clean)."""
    config = Path(doxyfile).read_text() + f"\nOUTPUT_DIRECTORY = {output}\n"
    try:
        result = subprocess.run([doxygen, "-"], input=config, capture_output=True, text=True)
    except OSError as error:
        return f"cannot run doxygen ({error}): run scripts/install-deps.sh"
    warnings = result.stderr.strip()
    if result.returncode != 0 and not warnings:
        warnings = f"doxygen exited with status {result.returncode}"
    return warnings


def has_text(element):
    return element is not None and "".join(element.itertext()).strip() != ""


def documented_members(xml_dir):
    """Names of the members of the header that carry a description."""
    header = ElementTree.parse(Path(xml_dir) / "orvo_8h.xml")
    names = set()
    for member in header.iter("memberdef"):
        if has_text(member.find("briefdescription")) or has_text(member.find("detaileddescription")):
            names.add(member.findtext("name"))
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--doxygen", required=True)
    parser.add_argument("--doxyfile", required=True)
    parser.add_argument("--library", required=True)
    add_symbol_arguments(parser)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="orvo-api-docs-") as output:
        warnings = run_doxygen(args.doxygen, args.doxyfile, output)
        if warnings:
            print("the API reference has warnings:\n" + warnings)
            return 1
        documented = documented_members(Path(output) / "xml")

    exported = exported_names(args.library, args.nm, args.nm_flags, args.symbol_prefix)
    missing = sorted(exported - documented)
    if missing:
        print("exported but not documented in include/orvo.h:\n  " + "\n  ".join(missing))
        return 1
    print(f"API reference: no warnings; all {len(exported)} exported names documented")
    return 0


if __name__ == "__main__":
    sys.exit(main())
