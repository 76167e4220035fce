#!/usr/bin/python3
"""Derives the golden tables: the exact bytes the report channel receives.

A small generator written from the rules, independently of
the program's table, layout, record and field-editing code:

- whole-degree bounds truncated toward zero; n = (imax - imin) / d + 1
  (division truncating toward zero); row m's base is binary32(TMIN + m * row
  step) formed in binary64; column i's temperature is binary32(base + step_i)
  with step_i = i / 10 (pitch number 1), i (2) or i * 10 (3), formed in
  binary64 and rounded once; label < 30 -> RowTenths, else RowUnits; a blank
  record after every fifth row; after every fortieth a page eject and the
  header again (counters reset); a final page eject.
- the header records (title at print columns 22-59, "Unit: Pa" at
  71-78, the notice from 22, an empty record, "Temp" in 1-4 and heading k
  ending in column 13 + 7k, an empty record); rows " ", I4, 3X, 10F7.1 or
  " ", I4, 2X, 10F7.0.
- I4 right-justified or "****"; F7.d rounded a half away from zero
  on the exact binary32 value (fractions.Fraction), no sign on a value that
  rounds to zero, "0" before the point when the integer part is zero and
  there is room, asterisks when too wide; NaN " NaN   " in F7.1, infinities
  and (F7.0) NaN asterisks.
- ASA carriage control on a fresh device: the first byte of each
  record is consumed; blank (or an empty record) -> [LF if owed] T CR,
  "1" -> FF T CR (owed LF dropped); the closing of the channel writes the
  owed LF, which the golden files include (they are what the channel
  receives from its opening to its closing).

Only the pressures come from the program: the tool $MORV_BUILD_DIR/pressure
(tests/tools/pressure.cc) prints the binary32 bits of SaturationPressure for
each binary32 temperature given as 0x bits. The notices' wording (the
implementer's choice) is read from table/layouts.h and must have its byte
length (33, 33, 42).

Usage: MORV_BUILD_DIR=build make_golden.py [--check]
  writes tests/golden/table_*.txt, or with --check compares them and exits 1
  on any difference.
"""

import math
import os
import re
import struct
import subprocess
import sys
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

# name, TMIN, TMAX, pitch number
TABLES = [
    ("table_p2_0_100.txt", 0.0, 100.0, 2),
    ("table_p1_0_39.txt", 0.0, 39.0, 1),
    ("table_p3_m5_300.txt", -5.0, 300.0, 3),
    ("table_p1_m10.5_50.3.txt", -10.5, 50.3, 1),
]


def f32(x):
    """x (a Python float, binary64) rounded to nearest binary32."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def f32_bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


def f32_from_bits(bits):
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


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


# ------------------------------------------------------- field editing

def edit_i4(value):
    text = str(value).encode()
    return b"****" if len(text) > 4 else text.rjust(4)


def edit_f7(value, d):
    w = 7
    if math.isnan(value):
        return b"*" * w if d == 0 else b" NaN".ljust(w)
    if math.isinf(value):
        text = b" -Infinity" if value < 0 else b" Infinity"
        return b"*" * w if d == 0 or len(text) > w else text.ljust(w)
    assert value == 0 or abs(value) >= 2.0 ** -126, "subnormals are not handled here"
    exact = Fraction(value)  # the exact binary32 value
    scaled = abs(exact) * 10 ** d
    n = math.floor(scaled + Fraction(1, 2))  # half away from zero on the magnitude
    integer, fraction = divmod(n, 10 ** d)
    sign = b"-" if exact < 0 and n != 0 else b""
    text = sign + (str(integer).encode() if integer else b"") + b"."
    if d:
        text += str(fraction).rjust(d, "0").encode()
    if len(text) > w:
        return b"*" * w
    if integer == 0 and len(text) < w:
        text = sign + b"0" + text[len(sign):]
    return text.rjust(w)


# ---------------------------------------------------------------- records

TITLE = b"***** Morvandelquistor(Ver.1.10) *****"
UNIT = b"Unit: Pa"


def place(texts):
    """A record built by placing texts at record positions (1-based)."""
    record = bytearray()
    for position, text in texts:
        end = position - 1 + len(text)
        if len(record) < end:
            record.extend(b" " * (end - len(record)))
        record[position - 1:end] = text
    return bytes(record)


def header_records(pitch, notice):
    # Print column c is record position c + 1 (the carriage-control byte).
    title = place([(1, b" "), (22 + 1, TITLE), (71 + 1, UNIT)])
    notice_line = place([(1, b" "), (22 + 1, notice)])
    headings = [(1, b" "), (1 + 1, b"Temp")]
    for k in range(10):
        text = {1: "0.%d" % k, 2: "%d" % k, 3: "%d0" % k}[pitch].encode()
        last = 13 + 7 * k
        headings.append((last - len(text) + 1 + 1, text))
    return [title, notice_line, b"", place(headings), b""]


def row_record(label, pressures):
    tenths = label < 30
    texts = [(1, b" "), (1 + 1, edit_i4(label))]
    for k, p in enumerate(pressures):
        # value k: print columns 8+7k..14+7k (F7.1) or 7+7k..13+7k (F7.0)
        first = (8 if tenths else 7) + 7 * k
        texts.append((first + 1, edit_f7(p, 1 if tenths else 0)))
    return place(texts)


class AsaChannel:
    """ASA carriage control on a fresh device."""

    def __init__(self):
        self.out = bytearray()
        self.owed = False

    def record(self, record):
        c, t = (record[:1], record[1:]) if record else (b" ", b"")
        if c == b"1":
            self.out += b"\f" + t + b"\r"
        elif c == b" ":
            self.out += (b"\n" if self.owed else b"") + t + b"\r"
        else:
            raise ValueError("record with control byte %r" % c)
        self.owed = True

    def close(self):
        if self.owed:
            self.out += b"\n"
            self.owed = False
        return bytes(self.out)


# ------------------------------------------------------- table generation

ROW_STEP = {1: 1.0, 2: 10.0, 3: 100.0}
DIVISOR = {1: 1, 2: 10, 3: 100}


def column_step(pitch, i):
    return {1: i / 10.0, 2: float(i), 3: i * 10.0}[pitch]


def table_rows(tmin, tmax, pitch):
    """(label, [ten binary32 temperatures]) for each row."""
    tmin, tmax = f32(tmin), f32(tmax)
    imin, imax = math.trunc(tmin), math.trunc(tmax)
    n = trunc_div(imax - imin, DIVISOR[pitch]) + 1
    rows = []
    label = imin
    for m in range(max(n, 0)):
        base = f32(tmin + m * ROW_STEP[pitch])
        rows.append((label, [f32(base + column_step(pitch, i)) for i in range(10)]))
        label += DIVISOR[pitch]
    return rows


def pressures_of(temperatures, build_dir):
    tool = os.path.join(build_dir, "pressure")
    stdin = "".join("0x%08x\n" % f32_bits(t) for t in temperatures)
    out = subprocess.run([tool], input=stdin, capture_output=True, text=True, check=True).stdout
    result = {}
    for line in out.splitlines():
        fields = line.split()
        result[int(fields[0], 16)] = f32_from_bits(int(fields[1], 16))
    return [result[f32_bits(t)] for t in temperatures]


def table_bytes(tmin, tmax, pitch, build_dir, notice):
    rows = table_rows(tmin, tmax, pitch)
    temperatures = [t for _, ts in rows for t in ts]
    pressures = pressures_of(temperatures, build_dir) if temperatures else []
    channel = AsaChannel()
    header = header_records(pitch, notice)
    for r in header:
        channel.record(r)
    group = page = 0
    for m, (label, _) in enumerate(rows):
        channel.record(row_record(label, pressures[10 * m:10 * m + 10]))
        group += 1
        if group == 5:
            channel.record(b" ")
            group = 0
        page += 1
        if page == 40:
            channel.record(b"1")
            for r in header:
                channel.record(r)
            page = group = 0
    channel.record(b"1")
    return channel.close()


def main(argv):
    check = "--check" in argv
    build_dir = os.environ.get("MORV_BUILD_DIR")
    if not build_dir:
        sys.exit("set MORV_BUILD_DIR to the build directory holding the pressure tool")
    texts = notices()
    notice = {1: texts["kNoticePitch01"], 2: texts["kNoticePitch1"], 3: texts["kNoticePitch10"]}
    status = 0
    for name, tmin, tmax, pitch in TABLES:
        data = table_bytes(tmin, tmax, pitch, build_dir, notice[pitch])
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
