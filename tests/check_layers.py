#!/usr/bin/env python3
"""Checks that the layers of the core library and the components around it
point down. Exit status 0 when all of this holds:

- every quoted #include of a file in src/ names a header of its own layer or of
  a layer below it, no file calls an export that a layer above it defines, and
  no two files include each other's headers, directly or through others (a
  file and its header count as one);
- a component includes only its own headers and the public headers of the
  components below it, and links only its own targets and the libraries of the
  components below it: core <- support <- recordings <- rhythms <- tools. The
  companions reach the core through include/ alone, nothing reaches into
  tools/, and no component into another's private folder. Tests, benchmarks
  and fuzz targets may use the internals of every library, examples only what
  an application may use.

    check_layers.py SOURCE_TREE
"""
import re
import sys
from pathlib import Path

# What each layer of the core may use besides itself. platform and util are
# the bottom; the engine plays what waveforms holds and drives the device; the
# API may use everything. engine/upward_calls.h names the few calls that go
# back up.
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
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s+["<]([^">]+)[">]', re.MULTILINE)
EXPORT_DEFINITION = re.compile(r"\bORVO_API\b[^;{(]*?\b(\w+)\s*\(")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.DOTALL)
SOURCE_SUFFIXES = (".h", ".c", ".cpp")


class Component:
    """public: headers as included ("orvo.h", or a folder "orvo_support/");
    private: the folders its own headers are included from ("recordings/");
    libraries: what others may link; internals: what only tests may link;
    include_dirs: folders of the tree others may put on their include path."""

    def __init__(self, public, private, libraries, internals=(), include_dirs=(), uses=()):
        self.public = public
        self.private = private
        self.libraries = set(libraries)
        self.internals = set(internals)
        self.include_dirs = include_dirs
        self.uses = set(uses)


# The components, bottom first. A new companion is one row (and one line in
# component_of when it lives in a folder of its own).
COMPONENTS = {
    "core": Component(
        public=("orvo.h",),
        private=tuple(f"{layer}/" for layer in ALLOWED),
        libraries={"orvo"},
        internals={"orvo_static", "orvo_objects"},
        include_dirs=("include",),
    ),
    "support": Component(
        public=("orvo_support/",),
        private=(),
        libraries={"orvo_support"},
        include_dirs=("support/include",),
        uses={"core"},
    ),
    "recordings": Component(
        public=("orvo_recordings.h",),
        private=("recordings/",),
        libraries={"orvo_recordings"},
        internals={"orvo_recordings_static", "orvo_recordings_objects"},
        include_dirs=("include",),
        uses={"core", "support"},
    ),
    "rhythms": Component(
        public=("orvo_rhythms.h",),
        private=("rhythms/",),
        libraries={"orvo_rhythms"},
        internals={"orvo_rhythms_static", "orvo_rhythms_objects"},
        include_dirs=("include",),
        uses={"core", "support", "recordings"},
    ),
    "scoring": Component(
        public=("orvo_scoring.h",),
        private=("scoring/",),
        libraries={"orvo_scoring"},
        internals={"orvo_scoring_static", "orvo_scoring_objects"},
        include_dirs=("include",),
        uses={"core", "support", "recordings"},
    ),
    "tools": Component(
        public=(),
        private=("orvoctl/",),
        libraries=(),
        internals={"orvoctl"},
        uses={"core", "support", "recordings", "rhythms", "scoring"},
    ),
    # The virtual simulator: a device of its own, which shares nothing with the host side.
    "emulator": Component(
        public=("orvo_sim.h",),
        private=(),
        libraries={"orvo_emulator"},
        internals={"orvo-sim"},
        include_dirs=("emulator/include",),
    ),
}
# Code that exercises the libraries from outside: it may reach their internals.
TEST_CODE = {"tests", "bench", "fuzz"}
EXAMPLE_USES = {"core", "recordings", "rhythms", "scoring", "emulator"}
PUBLIC_IN_INCLUDE = {
    "orvo.h": "core",
    "orvo_recordings.h": "recordings",
    "orvo_rhythms.h": "rhythms",
    "orvo_scoring.h": "scoring",
}


def component_of(relative):
    """The component a file or folder of the tree belongs to, or None."""
    parts = relative.parts
    if not parts:
        return None
    top = parts[0]
    if top == "src":
        return "core"
    if top == "include":
        return PUBLIC_IN_INCLUDE.get(parts[1]) if len(parts) > 1 else "core"
    if top in ("recordings", "rhythms", "scoring"):
        return "tests" if len(parts) > 1 and parts[1] == "tests" else top
    if top in ("support", "tools", "emulator", "tests", "bench", "fuzz", "examples"):
        return top
    return None


# ---- the core's layers -------------------------------------------------------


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


def core_errors(src):
    sources = list(core_sources(src))
    unknown = sorted({layer_of(s, src) for s in sources} - ALLOWED.keys())
    if unknown:
        return [f"{name}: a folder of src/ that is no layer" for name in unknown], len(sources)
    errors = include_errors(src, sources) + export_call_errors(src, sources) + circle_errors(src, sources)
    return [f"src/{error}" if not error.startswith("include circle") else error for error in errors], len(sources)


# ---- the components ------------------------------------------------------------


def header_owner(name):
    """(component, public) of an include text, or None for one that names no
    component's header (a system header, or a file next to the includer)."""
    for component_name, component in COMPONENTS.items():
        for public in component.public:
            if name == public or (public.endswith("/") and name.startswith(public)):
                return component_name, True
        for private in component.private:
            if name.startswith(private):
                return component_name, False
    return None


def may_use(user, owner, public):
    """May code of component user include a public (or private) header, or link
    a public library (or an internal one), of component owner?"""
    if owner == user:
        return True
    if owner == "tools":
        return False
    if user in TEST_CODE:
        return True
    if user == "examples":
        return public and owner in EXAMPLE_USES
    return public and owner in COMPONENTS[user].uses


TREE_FOLDERS = ("src", "include", "support", "recordings", "rhythms", "tools", "emulator", "tests", "bench", "fuzz",
                "examples")


def tree_files(root, pattern):
    """The files of the source tree's folders (not of build trees) that match pattern."""
    for folder in TREE_FOLDERS:
        yield from sorted((root / folder).rglob(pattern))


def component_sources(root):
    for path in tree_files(root, "*"):
        relative = path.relative_to(root)
        owner = component_of(relative)
        if path.suffix in SOURCE_SUFFIXES and owner not in (None, "core"):
            yield path, relative, owner


# Components whose own headers are included by the folder named for them.
NAMED_FOLDERS = {name for name, component in COMPONENTS.items() if component.private and name != "core"}


def component_include_errors(root):
    errors, count = [], 0
    for path, relative, user in component_sources(root):
        count += 1
        for name in ANY_INCLUDE.findall(path.read_text()):
            found = header_owner(name)
            if found is None:
                # A system header, or one next to the file: programs and test
                # code may keep theirs so; the libraries name their folder.
                if user in NAMED_FOLDERS and (path.parent / name).exists():
                    errors.append(f"{relative}: includes \"{name}\"; {user}'s headers are included as "
                                  f"\"{COMPONENTS[user].private[0]}...\"")
                continue
            owner, public = found
            if not may_use(user, owner, public):
                kind = "public header" if public else "private header"
                errors.append(f"{relative}: {user} includes \"{name}\", a {kind} of {owner}")
    return errors, count


CMAKE_COMMAND = re.compile(r"\b(add_library|add_executable|target_link_libraries|target_include_directories)"
                           r"\s*\(([^)]*)\)", re.IGNORECASE)
CMAKE_COMMENT = re.compile(r"#[^\n]*")
TREE_PATH = re.compile(r"\$\{(?:PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR)\}/([\w./-]+)")
OBJECTS = re.compile(r"\$<TARGET_OBJECTS:([\w-]+)>")


def cmake_files(root):
    for path in tree_files(root, "CMakeLists.txt"):
        yield path, path.relative_to(root)


def cmake_commands(root):
    """(CMakeLists path relative to root, the component of its folder, command, words)."""
    for path, relative in cmake_files(root):
        owner = component_of(relative.parent) if relative.parent.parts else None
        text = CMAKE_COMMENT.sub("", path.read_text())
        for command, arguments in CMAKE_COMMAND.findall(text):
            yield relative, owner, command.lower(), arguments.split()


def target_owners(root):
    owners = {}
    for _, owner, command, words in cmake_commands(root):
        if command in ("add_library", "add_executable") and words and owner is not None:
            owners[words[0]] = owner
    return owners


def library_owner(name):
    for component_name, component in COMPONENTS.items():
        if name in component.libraries:
            return component_name, True
        if name in component.internals:
            return component_name, False
    return None


def include_dir_owner(folder):
    """(component, public) of a folder of the tree put on an include path."""
    owner = component_of(Path(folder))
    if owner is None or owner not in COMPONENTS:
        return None
    public = any(folder == d or folder.startswith(d + "/") for d in COMPONENTS[owner].include_dirs)
    return owner, public


def component_link_errors(root):
    errors = []
    owners = target_owners(root)
    for relative, owner, command, words in cmake_commands(root):
        if owner is None or not words:
            continue
        user = owners.get(words[0], owner)
        if command == "target_include_directories":
            for folder in TREE_PATH.findall(" ".join(words[1:])):
                found = include_dir_owner(folder.rstrip("/"))
                if found and not may_use(user, *found):
                    errors.append(f"{relative}: {words[0]} ({user}) reads headers from {folder}, of {found[0]}")
            continue
        linked = words[1:] if command == "target_link_libraries" else OBJECTS.findall(" ".join(words[1:]))
        for word in linked:
            for name in OBJECTS.findall(word) or [word]:
                found = library_owner(name)
                if found and not may_use(user, *found):
                    errors.append(f"{relative}: {words[0]} ({user}) links {name}, of {found[0]}")
    return errors


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    root = Path(sys.argv[1])
    errors, core_count = core_errors(root / "src")
    include_problems, count = component_include_errors(root)
    errors += include_problems + component_link_errors(root)
    for error in errors:
        print(error)
    if not errors:
        print(f"layers: {core_count} files of src/ include and call only their own layer and those below; "
              f"{count} files of the other components and their CMake files use only what lies below them")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
