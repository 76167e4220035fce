#!/usr/bin/python3
"""Derives the golden tables: the exact bytes the report channel receives,
from its opening to its closing (the owed LF that the closing writes
included), for a few tables.

The tables are those of the model that the end-to-end tests expect
(tests/e2e_support.py: the rows, pages and headers, the field editing and
ASA carriage control on a fresh device), written from the rules,
independently of the program's table, layout, record and field-editing code.
Only the pressures come from the program: the tool $MORV_BUILD_DIR/pressure
(tests/tools/pressure.cc) prints the binary32 bits of SaturationPressure for
each binary32 temperature given as 0x bits. The notices' wording (the
implementer's choice) is read from table/layouts.h and must have its byte
length (33, 33, 42).

Usage: MORV_BUILD_DIR=build make_golden.py [--check]
  writes tests/golden/table_*.txt, or with --check compares them and exits 1
  on any difference.
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))  # tests/, whatever the working directory

import e2e_support as e  # noqa: E402 (after the path it is found on)

# name, TMIN, TMAX, pitch number
TABLES = [
    ("table_p2_0_100.txt", 0.0, 100.0, 2),
    ("table_p1_0_39.txt", 0.0, 39.0, 1),
    ("table_p3_m5_300.txt", -5.0, 300.0, 3),
    ("table_p1_m10.5_50.3.txt", -10.5, 50.3, 1),
]


def notices():
    text = open(os.path.join(SOURCE, "table", "layouts.h"), encoding="latin-1").read()
    out = {}
    for name, length in (("kNoticePitch01", 42), ("kNoticePitch1", 33), ("kNoticePitch10", 33)):
        m = re.search(r"\b" + name + r'\s*=\s*"((?:[^"\\]|\\.)*)"', text)
        assert m, name
        value = m.group(1).encode("latin-1")
        assert b"\\" not in value, "escapes in the notice are not handled here"
        assert len(value) == length, (name, len(value))
        out[name] = value
    return out


def main(argv):
    check = "--check" in argv
    if not os.environ.get("MORV_BUILD_DIR"):
        sys.exit("set MORV_BUILD_DIR to the build directory holding the pressure tool")
    texts = notices()
    notice = {1: texts["kNoticePitch01"], 2: texts["kNoticePitch1"], 3: texts["kNoticePitch10"]}
    status = 0
    for name, tmin, tmax, pitch in TABLES:
        data = e.table_bytes(tmin, tmax, pitch, notice)
        path = os.path.join(HERE, name)
        if check:
            with open(path, "rb") as f:
                if f.read() != data:
                    print("differs: " + path)
                    status = 1
        else:
            with open(path, "wb") as f:
                f.write(data)
            print("wrote %s (%d bytes)" % (path, len(data)))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
