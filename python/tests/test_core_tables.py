"""liborvo's own tables of its parameters and output functions, as the package
reads them: the records match the header, the package's function names, range
messages and stream rate are the library's, and the guide shows the same
texts."""
import re
from pathlib import Path

import pytest

import orvo
from orvo import _library, errors
from header_checks import header_fields, package_fields

REPOSITORY = Path(__file__).resolve().parents[2]
HEADER = REPOSITORY / "include" / "orvo.h"
GUIDE = REPOSITORY / "docs" / "guide.md"


def source_text(path):
    if not path.exists():
        pytest.skip(f"{path.name} is not beside the package (installed copy)")
    return path.read_text()


@pytest.mark.parametrize("name, structure", [("ORVOParameterInfo", _library.ParameterInfo),
                                             ("ORVOFunctionInfo", _library.FunctionInfo)])
def test_every_record_has_the_fields_of_the_header_in_order(name, structure):
    assert package_fields(structure) == header_fields(source_text(HEADER), name)


def test_the_stream_rate_is_the_one_of_the_header():
    found = re.search(r"^#define ORVO_STREAM_SAMPLES_PER_S (\d+)$", source_text(HEADER), flags=re.MULTILINE)
    assert orvo.SAMPLE_RATE == int(found.group(1))


def test_the_function_names_and_codes_are_the_librarys():
    assert [(info.code, info.name) for info in orvo.function_table()] == [
        (int(function), function.label) for function in orvo.Function]


def test_every_parameter_with_a_range_reads_it_from_the_library():
    table = orvo.parameter_table()
    for name, parameter in orvo.PARAMETERS.items():
        if parameter.info is None:
            assert name not in table, name
            continue
        assert parameter.setter == table[name].setter
        assert f"{parameter.info.maximum:.10g}" in parameter.doc, name


@pytest.mark.parametrize("name", ["qrs_duration_ms", "pacing_rate_ppm", "overshoot_amplitude_mv"])
def test_the_library_takes_the_ends_of_a_range_and_the_message_names_it(sim, name):
    info = orvo.parameter_table()[name]
    kind = orvo.PARAMETERS[name].kind
    for value in (info.minimum, info.maximum):
        sim.set(**{name: kind(value)})
    step = 1 if info.whole else 0.01
    with pytest.raises(orvo.RangeError) as refused:
        sim.set(**{name: kind(info.maximum + step)})
    range_text = orvo.range_text(name)
    shown = range_text if not info.magnitude else f"{info.maximum:.10g} {info.unit}"
    assert shown in str(refused.value)


def guide_texts():
    """{(call, code): text} of the result table of docs/guide.md, where a cell has a text."""
    section = source_text(GUIDE).split("## Result codes of every call")[1].split("\n## ")[0]
    texts = {}
    for call, cells in re.findall(r"^\| `([^`]+)` \| [^|]+ \| (.+) \|$", section, flags=re.MULTILINE):
        for cell in cells.split("<br>"):
            match = re.match(r"^(-?\d+|false)(?: `\w+`)? ([^`].*) \[\w+\]$", cell)
            if match:
                code = False if match.group(1) == "false" else int(match.group(1))
                texts[(call, code)] = match.group(2)
    return texts


def test_the_guide_gives_the_result_texts_of_the_package():
    texts = guide_texts()
    assert len(texts) > 40
    for (call, code), text in texts.items():
        assert str(errors.RESULTS[call][code][2]) == text, (call, code)


def guide_parameter_rows():
    """(names, range cell, default cell) of the guide's parameter table."""
    section = source_text(GUIDE).split("| Python name | C setter / getter | Unit, range | Default |")[1]
    rows = []
    for names, _, ranges, defaults in re.findall(r"^\| (.+?) \| (.+?) \| (.+?) \| (.+?) \|$",
                                                 section.split("\n\n")[0], flags=re.MULTILINE):
        rows.append((re.findall(r"`(\w+)", names), ranges.replace("\u2212", "-"), defaults))
    return rows


def test_the_guide_gives_the_librarys_ranges_and_defaults():
    table = orvo.parameter_table()
    checked = 0
    for names, ranges, defaults in guide_parameter_rows():
        range_parts, default_parts = ranges.split("; "), defaults.split(", ")
        for i, name in enumerate(names):
            if name not in table:
                continue
            info = table[name]
            part = range_parts[i] if len(range_parts) == len(names) else range_parts[0]
            default = default_parts[i] if len(default_parts) == len(names) else default_parts[0]
            assert f"{info.minimum:.10g}..{info.maximum:.10g}" in part, name
            assert float(default) == info.initial, name
            checked += 1
    assert checked >= 20
