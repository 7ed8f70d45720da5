#!/usr/bin/env python3
"""Checks that the layers of the core library point down: every quoted #include
of a file in src/ names a header of its own layer or of a layer below it, no
file calls an export that a layer above it defines, and no two files include
each other's headers, directly or through others (a file and its header count
as one). Exit status 0 when all hold.

    check_layers.py SOURCE_DIR
"""
import re
import sys
from pathlib import Path

# What each layer may use besides itself. platform and util are the bottom;
# the engine plays what waveforms holds and drives the device; the API may use
# everything. engine/upward_calls.h names the few calls that go back up.
ALLOWED = {
    "platform": set(),
    "util": set(),
    "device": {"platform", "util"},
    "waveforms": {"platform", "util"},
    "engine": {"platform", "util", "device", "waveforms"},
    "api": {"platform", "util", "device", "waveforms", "engine"},
}
PUBLIC_HEADERS = {"orvo.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
EXPORT_DEFINITION = re.compile(r"\bORVO_API\b[^;{(]*?\b(\w+)\s*\(")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.DOTALL)


def layer_of(source, src):
    return source.relative_to(src).parts[0]


def core_sources(src):
    for path in sorted(src.rglob("*")):
        # The table generator is a build-time host program, not the library.
        if path.suffix in (".h", ".cpp") and "generator" not in path.parts:
            yield path


def include_errors(src, sources):
    errors = []
    for source in sources:
        layer = layer_of(source, src)
        for name in INCLUDE.findall(source.read_text()):
            if name in PUBLIC_HEADERS:
                continue
            target = name.split("/")[0]
            if target not in ALLOWED or not (src / name).exists():
                errors.append(f"{source.relative_to(src)}: includes \"{name}\", which is no header of src/")
            elif target != layer and target not in ALLOWED[layer]:
                errors.append(f"{source.relative_to(src)}: {layer} includes \"{name}\" from {target} above it")
    return errors


def export_call_errors(src, sources):
    """Calls to an export defined in a layer that the caller may not use."""
    texts = {source: COMMENT.sub("", source.read_text()) for source in sources}
    defined_in = {}
    for source, text in texts.items():
        for name in EXPORT_DEFINITION.findall(text):
            defined_in[name] = layer_of(source, src)
    errors = []
    for source, text in texts.items():
        layer = layer_of(source, src)
        for name, owner in defined_in.items():
            if owner == layer or owner in ALLOWED[layer]:
                continue
            calls = re.findall(rf"(?<![\w.>:]){name}\s*\(", text)
            if calls:
                errors.append(f"{source.relative_to(src)}: {layer} calls {name}(), an export of {owner} above it")
    return errors


def circle_errors(src, sources):
    """Include circles between units (a .cpp with its .h), found by depth-first search."""
    uses = {}
    for source in sources:
        unit = source.relative_to(src).with_suffix("").as_posix()
        for name in INCLUDE.findall(source.read_text()):
            target = Path(name).with_suffix("").as_posix()
            if (src / name).exists() and target != unit:
                uses.setdefault(unit, set()).add(target)
    errors, done, path = [], set(), []

    def visit(unit):
        path.append(unit)
        for target in sorted(uses.get(unit, ())):
            if target in path:
                circle = path[path.index(target):] + [target]
                errors.append("include circle: " + " -> ".join(circle))
            elif target not in done:
                visit(target)
        path.pop()
        done.add(unit)

    for unit in sorted(uses):
        if unit not in done:
            visit(unit)
    return errors


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    src = Path(sys.argv[1])
    sources = list(core_sources(src))
    unknown = sorted({layer_of(s, src) for s in sources} - ALLOWED.keys())
    errors = [f"{name}: a folder of src/ that is no layer" for name in unknown]
    if not errors:
        errors = include_errors(src, sources) + export_call_errors(src, sources) + circle_errors(src, sources)
    for error in errors:
        print(error)
    if not errors:
        print(f"layers: {len(sources)} files of src/ include and call only their own layer and those below")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
