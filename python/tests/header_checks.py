"""Checks of the package's ctypes declarations against the C headers."""
import re


def header_fields(header_text, name):
    """The fields of `typedef struct NAME {...} NAME;` in order: (name, array
    length or None)."""
    body = re.search(r"typedef struct %s \{(.*?)\} %s;" % (name, name), header_text, flags=re.DOTALL)
    assert body, f"no struct {name} in the header"
    fields = re.sub(r"/\*.*?\*/", "", body.group(1), flags=re.DOTALL)
    fields = re.sub(r"\([^)]*\)", "", fields)  # function pointer arguments
    return [(field, int(length) if length else None)
            for field, length in re.findall(r"\b(\w+)\)?(?:\[(\d+)\])?;", fields)]


def package_fields(structure):
    """The fields of a ctypes Structure in the same form."""
    return [(field, getattr(kind, "_length_", None)) for field, kind in structure._fields_]
