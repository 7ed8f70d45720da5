"""Every recipe of the documentation runs against the virtual simulator, so
none of them can rot: the shell and Python code blocks of README.md,
docs/*.md and python/README.md.

A block is skipped only when the line before it (blank lines aside) is a
marker a reader does not see, saying why:

    <!-- not run: real device -->

Fenced blocks of another language (```c) and usage lines (`orvoctl play NAME
[OPTIONS]`: brackets, or a word in capitals where a value goes) are no
recipes. Every other block must be shell (commands of this repository) or
Python, and runs:

- shell: as one bash script, in a folder of its own holding build/ and tests/
  of this tree, the shipped recordings and sequences; "/tmp/orvo" is the
  folder of the test's simulator (fast mode), which ORVO_PATH_FORMAT and
  ORVO_LOCK_DIR name, as after the README's export; an orvo-sim the recipe starts runs in its fast mode (unless its port is there
  already) and the script waits for the port it publishes; lines after "$ "
  are commands, the others their output;
- Python: the blocks of one file in order, sharing their names; a block that
  uses `sim` without opening it gets one, connected to the file's simulator.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
from pathlib import Path

import pytest

import orvo
import orvo.virtual

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("ORVO_BUILD_DIR", ROOT / "build"))
DOCUMENTS = [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md")), ROOT / "python" / "README.md"]
RECORDINGS = ROOT / "tests" / "data" / "recordings"
MARKER = re.compile(r"<!-- not run: (.+?) -->")
SHELL_WORDS = ("orvoctl", "orvo-sim", "build/", "export ", "mkdir ", "python3 ", "for ", "source ", "$ ")
BLOCK_SECONDS = 120


def code_blocks(path):
    """(line, language, text, marker) of each fenced or indented block."""
    lines = path.read_text().splitlines()
    blocks, i = [], 0
    while i < len(lines):
        fence = re.match(r"^```(\w*)", lines[i])
        indented = lines[i].startswith("    ") and (i == 0 or not lines[i - 1].strip())
        if fence:
            end = next(j for j in range(i + 1, len(lines)) if lines[j].startswith("```"))
            body, language, after = lines[i + 1:end], fence.group(1) or "text", end + 1
        elif indented and not _in_list(lines, i):
            end = i
            while end < len(lines) and (lines[end].startswith("    ") or not lines[end].strip() and
                                        end + 1 < len(lines) and lines[end + 1].startswith("    ")):
                end += 1
            body, language, after = [line[4:] for line in lines[i:end]], "indented", end
        else:
            i += 1
            continue
        blocks.append((i + 1, language, "\n".join(body) + "\n", _marker(lines, i)))
        i = after
    return blocks


def _in_list(lines, i):
    """An indented line that continues a list item is no code block."""
    previous = next((line for line in reversed(lines[:i]) if line.strip()), "")
    return bool(re.match(r"^\s*([-*]|\d+\.)\s", previous)) or previous.startswith("  ")


def _marker(lines, i):
    previous = next((line for line in reversed(lines[:i]) if line.strip()), "")
    found = MARKER.search(previous)
    return found.group(1) if found else None


def kind_of(language, text):
    if language in ("python",) or language == "indented" and re.search(r"^(import orvo|from orvo|\w+ = orvo\.|"
                                                                         r"\w+ = sim\.|sim\.|with orvo\.)", text, re.M):
        return "python"
    if language not in ("indented", "sh", "bash", "shell"):
        return None  # another language: not a recipe
    commands = [line for line in text.splitlines() if line.strip() and not line.startswith("#")]
    if not commands or not all(line.startswith(SHELL_WORDS) or line.startswith(("  ", "done")) or
                               not line.startswith(("orvoctl", "$")) and _is_output(text, line)
                               for line in commands):
        return "unknown"
    if all(_is_usage(line) for line in commands if line.startswith("orvoctl")) and \
            any(line.startswith("orvoctl") for line in commands):
        return None
    return "shell"


def _is_output(text, line):
    return "$ " in text and not line.startswith("$ ")


def _is_usage(line):
    command = line.split("#")[0]
    return bool(re.search(r"\[|\||\b[A-Z][A-Z_.]{1,}\b", command))


def recipes():
    found = []
    for path in DOCUMENTS:
        for line, language, text, marker in code_blocks(path):
            kind = kind_of(language, text)
            if kind is not None:
                found.append(pytest.param(path, line, kind, text, marker, id=f"{path.relative_to(ROOT)}:{line}"))
    return found


@pytest.fixture(scope="module")
def folders(tmp_path_factory, device):
    """folder(path): the working folder of one document's recipes: build/ and
    tests/ of this tree, the shipped recordings and sequences, and "/tmp/orvo",
    the simulator's."""
    base = tmp_path_factory.mktemp("recipes")

    def folder(path):
        here = base / str(path.relative_to(ROOT)).replace("/", "-")
        if not here.exists():
            here.mkdir()
            for name in ("build", "tests", "python", "rhythms"):
                (here / name).symlink_to(BUILD if name == "build" else ROOT / name)
            for source in [*RECORDINGS.iterdir(), *(ROOT / "rhythms" / "sequences").glob("*.json")]:
                shutil.copy(source, here / source.name)
            (here / "orvo").symlink_to(device.directory)
        return here

    return folder


def shell_script(text, folder, device):
    """The block as bash: output lines dropped, /tmp/orvo its own, orvo-sim
    fast and waited for."""
    lines = ["set -e", "trap 'kill $(jobs -p) 2>/dev/null || true' EXIT"]
    prompted = "$ " in text
    for line in text.splitlines():
        if prompted and not line.startswith("$ "):
            continue
        line = line[2:] if line.startswith("$ ") else line
        line = line.replace("/tmp/orvo", str(folder / "orvo"))
        started = re.match(r"^(\S*orvo-sim) (.*--dir (\S+) --port (\d+).*)&\s*$", line)
        if started:
            program, arguments, directory, port = started.groups()
            lines.append(f"if [ ! -e {directory}/ttyACM{port} ]; then {program} --fast {arguments}>/dev/null 2>&1 & fi")
            lines.append(f"for i in $(seq 200); do [ -e {directory}/ttyACM{port} ] && break; sleep 0.05; done")
            continue
        lines.append(line)
    return "\n".join(lines) + "\n"


def run_shell(text, folder, device):
    env = dict(os.environ, ORVO_PATH_FORMAT=str(folder / "orvo" / "ttyACM%d"), ORVO_LOCK_DIR=str(folder / "orvo" / "lock"),
               ORVO_SEQUENCES=str(ROOT / "rhythms" / "sequences"),
               PATH=os.pathsep.join([str(BUILD / "tools"), str(BUILD / "emulator"), os.environ["PATH"]]))
    script = subprocess.Popen(["bash", "-c", shell_script(text, folder, device)], cwd=folder, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        out, err = script.communicate(timeout=BLOCK_SECONDS)
    finally:
        try:
            os.killpg(script.pid, signal.SIGTERM)  # whatever the recipe left running
        except ProcessLookupError:
            pass
        script.wait()
    assert script.returncode == 0, f"exit {script.returncode}\n{out}\n{err}"


NAMESPACES = {}


def run_python(path, text, folder, device, monkeypatch):
    monkeypatch.chdir(folder)
    monkeypatch.setenv("ORVO_PATH_FORMAT", device.path_format)
    monkeypatch.setenv("ORVO_LOCK_DIR", device.lock_dir)
    code = text.replace("/tmp/orvo/ttyACM%d", device.path_format).replace("/tmp/orvo/lock", device.lock_dir)
    names = NAMESPACES.setdefault(path, {"__name__": "recipe", "orvo": orvo})
    if re.search(r"\bsim\.", code) and " as sim" not in code:
        code = "with orvo.Simulator(port=0) as sim:\n" + "".join(f"    {line}\n" for line in code.splitlines())
    exec(compile(code, f"{path}", "exec"), names)


@pytest.fixture(scope="module")
def device():
    with orvo.virtual.VirtualDevice(fast=True) as virtual:
        yield virtual


@pytest.mark.parametrize("path, line, kind, text, marker", recipes())
def test_recipe_runs(path, line, kind, text, marker, folders, device, monkeypatch):
    if marker is not None:
        pytest.skip(marker)
    assert kind != "unknown", (f"{path.name}:{line} is neither a recipe this test runs nor marked "
                               "<!-- not run: REASON -->:\n" + text)
    if kind == "shell":
        run_shell(text, folders(path), device)
    else:
        run_python(path, text, folders(path), device, monkeypatch)
