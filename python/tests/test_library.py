"""The package finds the library, declares every C export, and its result
names are those of the public header."""
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

import orvo
from orvo import _library, errors

HEADER = Path(__file__).resolve().parents[2] / "include" / "orvo.h"
PACKAGE_DIR = str(Path(__file__).resolve().parents[1])


def header_text():
    if not HEADER.exists():
        pytest.skip("include/orvo.h is not beside the package (installed copy)")
    return HEADER.read_text()


def test_library_version_is_the_packed_version_text():
    assert orvo.library_version() == "1.0.5.2"
    assert orvo.library().ORVOGetVersion() == 16778498


def test_every_c_export_of_the_header_has_a_prototype():
    text = header_text()
    c_part = text.split("#ifdef __cplusplus\n} /* extern \"C\" */")[0]
    declared = set(re.findall(r"^ORVO_API [^;(]*?\b(\w+)\(", c_part, flags=re.MULTILINE))
    assert declared == set(_library.PROTOTYPES)


def test_result_names_and_values_match_the_header():
    enum = re.search(r"typedef enum OrvoResult \{(.*?)\} OrvoResult;", header_text(), flags=re.DOTALL).group(1)
    in_header = {name: int(value) for name, value in re.findall(r"\b(ORVO_\w+) = (-?\d+)", enum)}
    in_package = {name: value for name, value in vars(errors).items() if name.startswith("ORVO_")}
    assert in_package == in_header


def test_every_name_in_the_result_table_is_a_result_name_of_the_header():
    header_names = {name for name in vars(errors) if name.startswith("ORVO_")}
    for call, results in errors.RESULTS.items():
        for code, (kind, name, text) in results.items():
            assert issubclass(kind, errors.OrvoError), call
            assert text, call
            if name is not None:
                assert name in header_names, (call, name)
                assert getattr(errors, name) == code, (call, name, code)


def test_every_call_in_the_result_table_is_a_library_call():
    cpp_calls = {"LoadECGtxt(path)", "LoadECGtxt(path, channel)"}
    assert set(errors.RESULTS) - cpp_calls <= set(_library.PROTOTYPES)


@pytest.mark.parametrize(
    "call, code, kind, name",
    [
        ("ORVOSetAmplitude", -1, errors.NoDeviceError, "ORVO_ERR_NOT_READY"),
        ("SetANE20000Lead", -1, errors.RangeError, "ORVO_ERR_LEAD_RANGE"),
        ("ORVOSetFrequency", -3, errors.StateError, "ORVO_ERR_FREQUENCY_SCAN_RUNNING"),
        ("ORVOSetFrequencyScan", -3, errors.RangeError, "ORVO_ERR_SCAN_STOP_RANGE"),
        ("LoadECGtxt(path, channel)", -7, errors.FileError, "ORVO_LOAD_ERR_CHANNEL"),
        ("DumpRawData", -3, errors.FileError, "ORVO_DUMP_ERR_OPEN"),
        ("SetSelectedChannelEnabled", False, errors.DeviceError, None),
    ],
)
def test_one_value_means_what_the_call_says(call, code, kind, name):
    with pytest.raises(kind) as raised:
        errors.check(call, code)
    assert (raised.value.code, raised.value.call, raised.value.name) == (code, call, name)
    assert call in str(raised.value)


def test_success_values_pass_through_the_check():
    assert errors.check("ORVOSetAmplitude", 0) == 0
    assert errors.check("LoadECGBin", 1000) == 1000
    assert errors.describe("ORVOSetAmplitude", 0) == "success"
    assert errors.describe("SetANE20000Lead", -1) == "ORVO_ERR_LEAD_RANGE: ANE20000 lead outside 0..8"


def run_python(code, **environment):
    path = os.pathsep.join(filter(None, [str(PACKAGE_DIR), os.environ.get("PYTHONPATH")]))
    env = dict(os.environ, PYTHONPATH=path, **environment)
    return subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True)


def test_a_missing_library_is_reported_with_what_was_tried(tmp_path):
    missing = tmp_path / "liborvo.so"
    result = run_python("import orvo; orvo.library()", ORVO_LIBRARY=str(missing))
    assert result.returncode != 0
    assert "LibraryNotFound" in result.stderr
    assert f"ORVO_LIBRARY={missing}: no such file" in result.stderr
    assert "Set ORVO_LIBRARY to the path of liborvo's shared library." in result.stderr


def test_the_library_named_by_orvo_library_is_the_one_loaded(tmp_path):
    copy = tmp_path / "liborvo-copy.so"
    copy.write_bytes(Path(orvo.library()._name).read_bytes())
    result = run_python("import orvo; print(orvo.library()._name, orvo.library_version())", ORVO_LIBRARY=str(copy))
    assert result.stdout.split() == [str(copy), "1.0.5.2"], result.stderr


def guide_result_table():
    """{call: {(code, name, exception)}} from the result table of docs/guide.md."""
    guide = (HEADER.parents[1] / "docs" / "guide.md").read_text()
    section = guide.split("## Result codes of every call")[1].split("\n## ")[0]
    table = {}
    for row in re.findall(r"^\| `([^`]+)` \| [^|]+ \| (.+) \|$", section, flags=re.MULTILINE):
        call, cells = row
        entries = set()
        for cell in cells.split("<br>"):
            match = re.match(r"^(-?\d+|false)(?: `(\w+)`)? .*\[(\w+)\]$", cell)
            assert match, (call, cell)
            code = False if match.group(1) == "false" else int(match.group(1))
            entries.add((code, match.group(2), match.group(3)))
        table[call] = entries
    return table


def test_the_guide_lists_the_same_results_as_the_package():
    header_text()
    in_package = {
        call: {(code, name, kind.__name__) for code, (kind, name, _) in results.items()}
        for call, results in errors.RESULTS.items()
    }
    assert guide_result_table() == in_package


def test_pip_installs_a_package_that_finds_the_library(tmp_path):
    # The test machines have no package index: build with the interpreter's
    # own setuptools, as pip does on a connected machine.
    site = tmp_path / "site"
    install = subprocess.run(
        [sys.executable, "-m", "pip", "install", "--no-build-isolation", "--no-index", "--no-deps",
         "--target", str(site), PACKAGE_DIR],
        capture_output=True, text=True)
    assert install.returncode == 0, install.stdout + install.stderr
    assert (site / "orvo" / "simulator.py").exists()
    path = os.pathsep.join(filter(None, [str(site), os.environ.get("PYTHONPATH")]))
    result = subprocess.run([sys.executable, "-c", "import orvo; print(orvo.__file__); print(orvo.library_version())"],
                            env=dict(os.environ, PYTHONPATH=path), cwd=tmp_path, capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [str(site / "orvo" / "__init__.py"), "1.0.5.2"]
