"""Shared helpers of the end-to-end and reference tests and of the golden
tables' generator (tests/golden/make_golden.py): running the real executable
and the tools of its build, and building the bytes it must write, from the
rules.

The dialogue's texts are written here as Python str and encoded to Shift-JIS
(code page 932) by Python, not copied from the C++ headers, so that the tests
check the program's texts independently.

Environment:
  MORV_BINARY     the executable (default: build-test/morvandelquistor of this
                  source tree, the build that `make test` makes)
  MORV_BUILD_DIR  the build directory holding the `pressure` tool (default: the
                  binary's directory)
  MORV_RUNNER     a command that runs the executable, for example `wine` for
                  the Windows build (default: none, the executable runs itself)
  MORV_TOOL_RUNNER  a command that runs the build's tools, `qemu-i386-static`
                  for the Linux i686 build (default: none)
"""

import dataclasses
import fractions
import functools
import io
import os
import re
import select
import shutil
import stat
import struct
import subprocess
import tempfile
import time
import unittest

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def project_version():
    """The version in the one place it is written: the project() line."""
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        match = re.search(r"project\(morvandelquistor VERSION (\d+\.\d+\.\d+)", f.read())
    assert match, "no version in CMakeLists.txt"
    return match.group(1)


BINARY = os.path.abspath(
    os.environ.get("MORV_BINARY", os.path.join(SOURCE_DIR, "build-test", "morvandelquistor")))
BUILD_DIR = os.environ.get("MORV_BUILD_DIR", os.path.dirname(BINARY))
RUNNER = os.environ.get("MORV_RUNNER", "").split()
TOOL_RUNNER = os.environ.get("MORV_TOOL_RUNNER", "").split()
# The Windows build, run under Wine: the same bytes, exit statuses (their low
# 8 bits, as Wine hands them on) and reports, in the system's own words for
# its errors.
WINDOWS = BINARY.lower().endswith(".exe")


# The printer command of the tests (tests/tools/printer_stand_in.cc), built
# beside the program.
PRINTER_STAND_IN = os.path.join(os.path.dirname(BINARY),
                                "printer_stand_in.exe" if WINDOWS else "printer_stand_in")


def command(*arguments):
    """The command line that runs the program."""
    return RUNNER + [BINARY, *arguments]


def tool_command(build_dir, name, *arguments, runner=None):
    """The command line of a test tool built in `build_dir`; a Windows build's
    tool (NAME.exe) runs through MORV_RUNNER, another through `runner`
    (default MORV_TOOL_RUNNER: the i686 build's tools, which this machine
    cannot run itself)."""
    path = os.path.join(build_dir, name)
    if not os.path.exists(path) and os.path.exists(path + ".exe"):
        return RUNNER + [path + ".exe", *arguments]
    return (TOOL_RUNNER if runner is None else runner) + [path, *arguments]


def build_tool(name, *arguments, build_dir=None, runner=None):
    """The command line of a test tool of `build_dir` (default: the build under
    test, BUILD_DIR, as MORV_BUILD_DIR or the binary's directory says); a build
    without it fails the test, so that a test run alone never passes having
    checked nothing. `runner`: as tool_command."""
    build_dir = BUILD_DIR if build_dir is None else build_dir
    command = tool_command(build_dir, name, *arguments, runner=runner)
    if not any(os.path.exists(word) for word in command):
        raise AssertionError(f"no {name} tool in {build_dir}: build the tests, or set "
                             "MORV_BUILD_DIR to a build that has them")
    return command


def posix_only(reason):
    """For a test of what only the Linux build has or shows (the spooler's
    `lp`, a file system's attributes, a signal that Wine does not pass on)."""
    return unittest.skipIf(WINDOWS, reason)


# The program run by qemu's user-mode emulator (the AArch64 build): there
# posix_spawn does not report a program that cannot be started (seen: a
# missing printer command gives a broken pipe, not report 29), so the tests of
# printer commands run on the native builds.
EMULATED = any(os.path.basename(word).startswith("qemu-") for word in RUNNER)


def commands_natively(reason="printer commands are started as the system starts them "
                             "natively only, not under qemu's user-mode emulator"):
    return unittest.skipIf(EMULATED, reason)


# A table long enough to be interrupted while it is written: 1,000,000 rows
# at pitch 0.1 (25,000 pages).
LONG_TABLE = ("0", "999999", "1")


# Exit statuses as a POSIX parent sees them: the low 8 bits of the code.
STATUS_EOF = 0xC0000018 & 0xFF          # report 24
STATUS_CLOSE_ERROR = 0xC000001C & 0xFF  # report 28
STATUS_NOT_FOUND = 0xC000001D & 0xFF    # report 29
STATUS_WRITE_ERROR = 0xC0000026 & 0xFF  # report 38


def sj(text):
    """Shift-JIS bytes of a Python str."""
    return text.encode("cp932")


# --- The dialogue's texts, with their byte lengths ---

TITLE = "Morvandelquistor (Ver.1.10)"
ASK_DESTINATION = "計算結果は、印字しますか？"
PROMPT_DESTINATION = " 1･･･印字する  2･･･印字しない："
REENTER = "入力エラーです。再入力してください"
PROMPT_TMIN = " 下限温度 TMIN.(deg C):"
PROMPT_TMAX = " 上限温度 TMAX.(deg C):"
BOUNDS_REVERSED = "下限温度が上限温度より大きくなりました"
PITCH_MENU = [
    "*****************************",
    "*     計算ピッチ選択表      *",
    "*****************************",
    "*  1  0.1 ﾄﾞﾋﾟｯﾁ(0.1 STEP)  *",
    "*  2  1.0 ﾄﾞﾋﾟｯﾁ(1.0 STEP)  *",
    "*  3 10.0 ﾄﾞﾋﾟｯﾁ( 10 STEP)  *",
    "*****************************",
]
PROMPT_PITCH = " 計算ピッチ（番号）を選択: "
REENTER_PITCH = "入力エラーです。再入力して下さい。"
PROMPT_PAPER = " 用紙をセットしてください "
END_MENU = [
    "***************************",
    "*  1 ･･ つぎの計算をする  *",
    "*  2 ･･ メニューに戻る    *",
    "***************************",
]
PROMPT_NEXT = " 番号を選択してください(1,2): "
REENTER_NEXT = "エラーです。再入力して下さい。"

_LENGTHS = {
    ASK_DESTINATION: 26, PROMPT_DESTINATION: 31, REENTER: 34, PROMPT_TMIN: 23,
    PROMPT_TMAX: 23, BOUNDS_REVERSED: 38, PROMPT_PITCH: 27, REENTER_PITCH: 34,
    PROMPT_PAPER: 26, PROMPT_NEXT: 30, REENTER_NEXT: 30, TITLE: 27,
}
for _text, _length in _LENGTHS.items():
    assert len(sj(_text)) == _length, (_text, len(sj(_text)))
for _line in PITCH_MENU:
    assert len(sj(_line)) == 29, _line
for _line in END_MENU:
    assert len(sj(_line)) == 27, _line

# Run-time reports as whole lines.
def report_line(text):
    return b"quavex: " + text.encode("ascii") + b"\r\n"


# The system's own words for an error, as the platform says them (Wine's
# wording for the Windows build).
_SYSTEM_TEXTS = {
    "file not found": ("No such file or directory", "File not found."),
    "path not found": ("No such file or directory", "Path not found."),
    "broken pipe": ("Broken pipe", "Pipe not connected."),
    "sharing violation": ("Device or resource busy", "Sharing violation."),
    "disk full": ("No space left on device", "Disk full."),
    # A read from a closed standard input, and from a directory.
    "closed input": ("Bad file descriptor", "Invalid function."),
    "is a directory": ("Is a directory", "Invalid function."),
}


def system_line(error):
    """The system-error line of a report, for one of the errors above."""
    posix, windows = _SYSTEM_TEXTS[error]
    return report_line(windows if WINDOWS else posix)


def full_path(path):
    """A path as the program names it in a report: on Windows the drive that
    Wine maps the root of the Linux tree to, and backslashes."""
    return "Z:" + path.replace("/", "\\") if WINDOWS else path


EOF_REPORT = report_line("severe (24): end-of-file during read, unit 5, file CONIN$")
ENOENT_LINE = system_line("file not found")
PRN_NOT_FOUND = report_line("severe (29): file not found, unit 9, file PRN")
CONTROL_C = b"quavex: error (200): program aborting due to control-C event"
CONTROL_BREAK = b"quavex: error (200): program aborting due to control-BREAK event"
WINDOW_CLOSE = b"quavex: error (200): program aborting due to window-CLOSE event"


# --- Running the program ---

@dataclasses.dataclass
class Result:
    stdout: bytes
    stderr: bytes
    status: int  # the exit status, or -N for death by signal N


def base_env(**extra):
    """The environment of a run: no printer or stream settings inherited, and
    the given variables added (a value of None removes the variable)."""
    env = {k: v for k, v in os.environ.items()
           if not (k.startswith("QUAV") or k.startswith("QUA_"))}
    env["LC_ALL"] = "C"
    if WINDOWS:
        # Wine prints to the printers of the CUPS scheduler that CUPS_SERVER
        # names: none here, so that no run reaches a printer of the machine's
        # (a test that prints to a default printer names a scheduler of its
        # own).
        env["CUPS_SERVER"] = os.path.join(tempfile.gettempdir(), "morv-no-scheduler", "cups.sock")
    for key, value in extra.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return env


def run(stdin=b"", env=None, stdout=subprocess.PIPE, timeout=60, cwd=None, arguments=()):
    """Runs the program with `stdin` bytes on a pipe (or a file object) and
    the command line's `arguments`."""
    if env is None:
        env = base_env()
    stdin_arg = subprocess.PIPE if isinstance(stdin, (bytes, bytearray)) else stdin
    with subprocess.Popen(command(*arguments), stdin=stdin_arg, stdout=stdout,
                          stderr=subprocess.PIPE, env=env, cwd=cwd) as proc:
        try:
            out, err = proc.communicate(
                stdin if stdin_arg is subprocess.PIPE else None, timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
            raise
        return Result(out if out is not None else b"", err, proc.returncode)


def wait_for(condition, timeout, step=0.02):
    """Polls `condition` until it holds; False if it did not in time."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() >= deadline:
            return False
        time.sleep(step)
    return True


class PipeReader:
    """Collects what a pipe delivers; every wait is bounded."""

    def __init__(self, stream):
        self.fd = stream.fileno()
        self.data = bytearray()
        self.ended = False

    def _read(self, room, timeout):
        """Reads while room() (the most bytes to take next) is not 0, the pipe
        has not ended and `timeout` seconds have not passed."""
        deadline = time.monotonic() + timeout
        while not self.ended and (most := room()) > 0:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                chunk = os.read(self.fd, most)
                if chunk:
                    self.data += chunk
                else:
                    self.ended = True

    def until(self, marker, timeout):
        """Reads until `marker` has arrived; False if it did not in time."""
        self._read(lambda: 0 if marker in self.data else 1 << 16, timeout)
        return marker in self.data

    def first(self, count, timeout):
        """Reads until `count` bytes have arrived, and no more, so that the
        rest stays in the pipe; returns what arrived."""
        self._read(lambda: count - len(self.data), timeout)
        return bytes(self.data)

    def during(self, seconds):
        """Reads whatever arrives for `seconds`."""
        self._read(lambda: 1 << 16, seconds)

    def to_end(self, timeout):
        """Reads until the writers have gone; False if they did not in time."""
        self.during(timeout)
        return self.ended


def read_until(stream, wanted, timeout):
    """Reads from a pipe until `wanted` bytes have arrived, the pipe ends or
    the time is up; returns what arrived."""
    return PipeReader(stream).first(len(wanted), timeout)


def spawn_on_pty(env, stty=None, dimensions=(24, 80), timeout=30):
    """Starts the program on a new pseudo-terminal (pexpect, bytes); what it
    reads from the terminal is kept in child.logfile_read, a BytesIO. With
    `stty` (for example "tostop" or "-opost -echo"), a shell first sets the
    terminal so and then becomes the program. `dimensions` None leaves the
    terminal's size unset."""
    import pexpect  # only the terminal's tests need it

    program = (["/bin/sh", "-c", f'stty {stty} && exec "$0"', BINARY] if stty else [BINARY])
    child = pexpect.spawn(program[0], program[1:], env=env, dimensions=dimensions,
                          timeout=timeout, encoding=None)
    child.logfile_read = io.BytesIO()
    return child


class TempDir:
    """A private temporary directory per test (the suites run in parallel)."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="morv-e2e-")

    def join(self, name):
        return os.path.join(self.path, name)

    def cleanup(self):
        shutil.rmtree(self.path, ignore_errors=True)


def answers(*lines):
    """Piped keyboard lines, each ended by LF."""
    return b"".join((line.encode("ascii") if isinstance(line, str) else line) + b"\n"
                    for line in lines)


# --- Binary32 and binary64 values ---

def f32(x):
    """x (a Python float, binary64) rounded to binary32 (to nearest, ties to
    even)."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def f32_bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


def f32_from_bits(bits):
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def f64_bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def f64_from_bits(bits):
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


# --- Field editing ---

def edit_integer(value, width):
    text = str(value)
    return (b"*" * width) if len(text) > width else text.rjust(width).encode("ascii")


def edit_real(value, width, decimals):
    """Fw.d editing of a single-precision value, rounded a half away from zero
    on its exact value (fractions.Fraction): no sign on a value that rounds to
    zero, "0" before the point when the integer part is zero and there is
    room, asterisks when too wide; NaN " NaN" (asterisks with no decimals or
    in fewer than 4 columns); an infinity asterisks unless " Infinity" or
    " -Infinity" fits (and has decimals)."""
    if value != value:
        if decimals == 0 or width < 4:
            return b"*" * width
        return b" NaN".ljust(width)
    if value in (float("inf"), float("-inf")):
        if decimals == 0:
            return b"*" * width
        text = b" " + (b"-" if value < 0 else b"") + b"Infinity"
        return b"*" * width if len(text) > width else text.ljust(width)
    if value != 0 and abs(value) < 2.0 ** -126:
        raise NotImplementedError("subnormal values do not occur in these tests")
    exact = fractions.Fraction(value)
    scaled = abs(exact) * 10 ** decimals
    rounded = int(scaled + fractions.Fraction(1, 2))  # floor of a non-negative
    negative = exact < 0 and rounded != 0
    integer_part, fraction_part = divmod(rounded, 10 ** decimals)
    text = ("-" if negative else "") + (str(integer_part) if integer_part else "") + "."
    if decimals:
        text += str(fraction_part).rjust(decimals, "0")
    if len(text) > width:
        return b"*" * width
    if integer_part == 0 and len(text) < width:
        point = text.index(".")
        text = text[:point] + "0" + text[point:]
    return text.rjust(width).encode("ascii")


# --- Saturation pressures, from the `pressure` tool ---

def pressure_tool(temperature_bits, build_dir=None, runner=None, timeout=600):
    """Runs the `pressure` tool (tests/tools/pressure.cc) of `build_dir`
    (default: the build under test) on binary32 temperatures given by their
    bits. Its lines, each as its four numbers: the bits of the temperature
    it took, of its binary32 SaturationPressure, and the binary64 bits of the
    exponent a and of exp(a). `runner`: as tool_command."""
    request = "".join(f"0x{bits:08x}\n" for bits in temperature_bits)
    done = subprocess.run(build_tool("pressure", build_dir=build_dir, runner=runner),
                          input=request, capture_output=True, text=True, check=True,
                          timeout=timeout)
    return [tuple(int(word, 16) for word in line.split()) for line in done.stdout.splitlines()]


@functools.lru_cache(maxsize=None)
def _pressures_of(bits_tuple):
    lines = pressure_tool(bits_tuple)
    assert len(lines) >= len(bits_tuple), (len(lines), len(bits_tuple))
    for line, bits in zip(lines, bits_tuple):
        assert line[0] == bits, (line, bits)
    return [f32_from_bits(line[1]) for line in lines[:len(bits_tuple)]]


def pressures(temperatures):
    """SaturationPressure of each single-precision temperature."""
    return _pressures_of(tuple(f32_bits(t) for t in temperatures))


# --- The table (rows, pages, headers) as ASA records ---
#
# The model of a table that the end-to-end tests expect and that the golden
# tables are derived from, written from the rules, independently of the
# program's table, layout, record and field-editing code (only the pressures
# come from the program, from its `pressure` tool):
#
# - whole-degree bounds truncated toward zero; n = (imax - imin) / d + 1
#   (division truncating toward zero); row m's base is binary32(TMIN + m x row
#   step) formed in binary64; column i's temperature is binary32(base +
#   step_i) with step_i = i / 10 (pitch number 1), i (2) or i x 10 (3), formed
#   in binary64 and rounded once; label < 30: I4, 3X, 10F7.1, else I4, 2X,
#   10F7.0; a blank record after every fifth row; after every fortieth a page
#   eject and the header again (counters reset); a final page eject.
# - the header records: the title at print columns 22-59, "Unit: Pa" at
#   71-78; the notice from 22; an empty record; "Temp" in 1-4 and heading k
#   ending in column 13 + 7k; an empty record.
# - the fields as edit_integer and edit_real make them; the records under ASA
#   carriage control as asa_bytes writes them.

HEADER_TITLE = b"***** Morvandelquistor(Ver.1.10) *****"
assert len(HEADER_TITLE) == 38

# The column headings record of each header, by the header layouts:
# 1X, "Temp", then ten headings each ending in print column 13 + 7k.
_HEADING_01 = b" Temp" + b" " * 6 + b"0.0" + b"".join(b" " * 4 + b"0.%d" % k for k in range(1, 10))
_HEADING_1 = b" Temp" + b" " * 8 + b"0" + b"".join(b" " * 6 + b"%d" % k for k in range(1, 10))
_HEADING_10 = b" Temp" + b" " * 7 + b"00" + b"".join(b" " * 5 + b"%d0" % k for k in range(1, 10))
for _heading in (_HEADING_01, _HEADING_1, _HEADING_10):
    assert len(_heading) == 77  # the last heading ends in print column 76
    assert _heading[76:77] == b"9" or _heading[75:77] == b"90"

_KINDS = {  # pitch number: (row step, label step, header notice length, heading)
    1: (1.0, 1, 42, _HEADING_01),
    2: (10.0, 10, 33, _HEADING_1),
    3: (100.0, 100, 33, _HEADING_10),
}


def header_records(pitch, notice):
    _, _, notice_length, heading = _KINDS[pitch]
    assert len(notice) == notice_length, (pitch, notice)
    return [
        b" " * 22 + HEADER_TITLE + b" " * 11 + b"Unit: Pa",
        b" " * 22 + notice,
        b"",
        heading,
        b"",
    ]


def whole_degrees(bound):
    return int(bound)  # truncation toward zero


def table_rows(tmin, tmax, pitch):
    """(label, base, [ten column temperatures]) of every row."""
    row_step, label_step, _, _ = _KINDS[pitch]
    tmin = f32(tmin)
    tmax = f32(tmax)
    imin, imax = whole_degrees(tmin), whole_degrees(tmax)
    difference = imax - imin
    quotient = abs(difference) // label_step  # division truncating toward zero
    count = (quotient if difference >= 0 else -quotient) + 1
    rows = []
    label = imin
    for m in range(max(count, 0)):
        base = f32(tmin + m * row_step)
        if pitch == 1:
            columns = [f32(base + i / 10.0) for i in range(10)]
        elif pitch == 2:
            columns = [f32(base + float(i)) for i in range(10)]
        else:
            columns = [f32(base + i * 10.0) for i in range(10)]
        rows.append((label, base, columns))
        label += label_step
    return rows


def row_record(label, values):
    if label < 30:
        return b" " + edit_integer(label, 4) + b"   " + b"".join(edit_real(v, 7, 1) for v in values)
    return b" " + edit_integer(label, 4) + b"  " + b"".join(edit_real(v, 7, 0) for v in values)


def table_records(tmin, tmax, pitch, notice):
    """Every record of a table, first byte the ASA control character."""
    rows = table_rows(tmin, tmax, pitch)
    all_pressures = pressures([t for _, _, columns in rows for t in columns])
    records = header_records(pitch, notice)
    group = page = 0
    for index, (label, _, _) in enumerate(rows):
        records.append(row_record(label, all_pressures[10 * index:10 * index + 10]))
        group += 1
        if group == 5:
            records.append(b" ")
            group = 0
        page += 1
        if page == 40:
            records.append(b"1")
            records.extend(header_records(pitch, notice))
            page = group = 0
    records.append(b"1")
    return records


def asa_bytes(records, close=True):
    """The bytes of records written under ASA carriage control on a device
    whose line state starts Fresh, and the close's LF."""
    out = bytearray()
    owed = False
    for record in records:
        control, text = (record[:1], record[1:]) if record else (b" ", b"")
        if control == b"1":
            out += b"\f" + text + b"\r"
        elif control == b"+":
            out += text + b"\r"
        elif control == b"0":
            out += (b"\n" if owed else b"") + b"\n" + text + b"\r"
        else:
            out += (b"\n" if owed else b"") + text + b"\r"
        owed = True
    if close and owed:
        out += b"\n"
    return bytes(out)


def table_bytes(tmin, tmax, pitch, notices):
    """The whole table as the report channel receives it, close included."""
    return asa_bytes(table_records(tmin, tmax, pitch, notices[pitch]))


def spooled_job(table):
    """What the spooler's `lp` receives of a table: the job ends at the last
    page eject, without the LF that the close pays a device or a file."""
    assert table.endswith(b"\x0c\r\n"), table[-20:]
    return table[:-1]


# --- The dialogue's bytes on channel 6 (list carriage control) ---

ERASE = b" \x1b[2J\r\n"


def on_terminal(data):
    """What a terminal is sent for the program's bytes: the screen erase also
    homes the cursor, so that the text after it starts at the top."""
    return data.replace(b"\x1b[2J", b"\x1b[H\x1b[2J")


class Screen:
    """Builds expected standard output: free-form writes are blank + text +
    CR LF, an empty line CR LF, a prompt its literal alone (a piped answer is
    not echoed)."""

    def __init__(self, notices):
        self.notices = notices
        self.out = bytearray()

    def bytes(self):
        return bytes(self.out)

    def free(self, text):
        self.out += b" " + sj(text) + b"\r\n"
        return self

    def empty(self):
        self.out += b"\r\n"
        return self

    def prompt(self, text):
        self.out += sj(text)
        return self

    def raw(self, data):
        self.out += data
        return self

    def erase(self):
        self.out += ERASE
        return self

    # The dialogue's steps.
    def banner(self):
        self.erase()
        self.out += b" " + sj(TITLE) + b"\r\n"
        self.out += b" " + self.notices["banner"] + b"\r\n"
        return self

    def destination(self):
        return self.empty().free(ASK_DESTINATION).prompt(PROMPT_DESTINATION)

    def lower(self):
        return self.empty().prompt(PROMPT_TMIN)

    def upper(self):
        return self.empty().prompt(PROMPT_TMAX)

    def pitch_menu(self):
        for line in PITCH_MENU:
            self.free(line)
        return self.empty().prompt(PROMPT_PITCH)

    def paper(self):
        return self.empty().prompt(PROMPT_PAPER)

    def screen_table(self, tmin, tmax, pitch):
        self.erase()
        self.out += table_bytes(tmin, tmax, pitch, self.notices)
        return self

    def end_menu(self):
        for line in END_MENU:
            self.free(line)
        return self.empty().prompt(PROMPT_NEXT)

    def questions(self):
        """Banner to the pitch prompt, every answer accepted at once."""
        return self.banner().destination().lower().upper().pitch_menu()

    def screen_cycle(self, tmin, tmax, pitch):
        return self.questions().screen_table(tmin, tmax, pitch).end_menu()

    def printer_cycle(self):
        return self.questions().paper().end_menu()


# --- The notices, whose wording is the implementer's (only lengths fixed) ---

_NOTICES = None


def notices():
    """The 40-byte banner notice and the header notices (42 bytes for pitch
    number 1, 33 for 2 and 3), read from one run and checked for their lengths
    and places; the tests then use them to build the expected bytes."""
    global _NOTICES
    if _NOTICES is not None:
        return _NOTICES
    result = run(answers("2", "0", "1", "1", "1", "2", "0", "1", "2", "1",
                         "2", "0", "1", "3", "2"))
    if result.status != 0:
        raise AssertionError(f"notice discovery run failed: {result}")
    out = result.stdout
    found = {}
    prefix = ERASE + b" " + sj(TITLE) + b"\r\n "
    if not out.startswith(prefix):
        raise AssertionError(f"unexpected banner: {out[:80]!r}")
    end = out.index(b"\r\n", len(prefix))
    found["banner"] = out[len(prefix):end]
    if len(found["banner"]) != 40:
        raise AssertionError(f"banner notice not 40 bytes: {found['banner']!r}")
    title_record = b" " * 21 + HEADER_TITLE + b" " * 11 + b"Unit: Pa\r\n" + b" " * 21
    start = 0
    for pitch in (1, 2, 3):
        at = out.index(title_record, start) + len(title_record)
        end = out.index(b"\r", at)
        notice = out[at:end]
        if len(notice) != _KINDS[pitch][2] or b"\n" in notice:
            raise AssertionError(f"header notice of pitch {pitch} wrong: {notice!r}")
        found[pitch] = notice
        start = end
    _NOTICES = found
    return found


class E2ECase(unittest.TestCase):
    """A test of the real program: the header notices read once, a temporary
    folder per test, and the expected screen built from the rules."""

    maxDiff = 4000

    @classmethod
    def setUpClass(cls):
        cls.notices = notices()

    def setUp(self):
        self.tmp = TempDir()
        self.addCleanup(self.tmp.cleanup)

    def screen(self):
        return Screen(self.notices)

    def assertRun(self, result, stdout, stderr=b"", status=0):
        """Whole stdout, stderr and status; on a difference shows where."""
        if result.stdout != stdout:
            at = next((i for i, (a, b) in enumerate(zip(result.stdout, stdout)) if a != b),
                      min(len(result.stdout), len(stdout)))
            self.fail(f"stdout differs at byte {at} (lengths {len(result.stdout)}, "
                      f"expected {len(stdout)}):\n  actual   "
                      f"{result.stdout[max(0, at - 60):at + 60]!r}"
                      f"\n  expected {stdout[max(0, at - 60):at + 60]!r}")
        self.assertEqual(result.stderr, stderr)
        self.assertEqual(result.status, status)

    @staticmethod
    def read(path):
        with open(path, "rb") as f:
            return f.read()

    def stand_in_lp(self, body):
        """The environment of a run whose spooler is a stand-in `lp`, a shell
        script of `body` first on the PATH, with QUA_PRINTER unset."""
        bindir = self.tmp.join("bin")
        os.mkdir(bindir)
        lp = os.path.join(bindir, "lp")
        with open(lp, "w") as f:
            f.write("#!/bin/sh\n" + body + "\n")
        os.chmod(lp, 0o755)
        return base_env(QUA_PRINTER=None, PATH=bindir + ":/usr/bin:/bin")

    def script(self, name, body):
        """An executable shell script in the test's directory."""
        path = self.tmp.join(name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body + "\n")
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        return path


# --- A long table cut short ---

_ROW_FIELD = re.compile(rb"\*{7}| NaN   | *-?(?:\d+\.\d*|\.\d+)")
_ASA_RECORD = re.compile(rb"([\n\f]?)([^\r\n\f]*)\r")


def _long_table_layout(notice):
    """The records of the table 0..999999 at pitch number 1, in order: a
    record's bytes, or the label (an int) where a row belongs."""
    header = header_records(1, notice)
    yield from header
    label = group = page = 0
    while True:
        yield label
        label += 1
        group += 1
        if group == 5:
            yield b" "
            group = 0
        page += 1
        if page == 40:
            yield b"1"
            yield from header
            page = group = 0


def long_table_cut(data, notices):
    """Checks that `data` is the beginning of the table 0..999999 at pitch
    number 1 (answers "0", "999999", "1"), as written under ASA carriage
    control, cut just after a whole record: every header, blank and eject
    record in its place, every row with its label and ten 7-wide fields, and
    the last row, whose values are computed here, exact. Returns the number
    of rows; raises AssertionError where the bytes differ."""
    position = rows = 0
    owed = False
    last_row = None
    for expected in _long_table_layout(notices[1]):
        if position == len(data):
            break
        found = _ASA_RECORD.match(data, position)
        if found is None:
            raise AssertionError(
                f"no whole record at byte {position}: {data[position:position + 90]!r}")
        lead, text = found.group(1), found.group(2)
        if isinstance(expected, int):
            label_part = edit_integer(expected, 4) + (b"   " if expected < 30 else b"  ")
            fields = text[len(label_part):]
            if (lead != (b"\n" if owed else b"") or not text.startswith(label_part)
                    or len(fields) != 70
                    or not all(_ROW_FIELD.fullmatch(fields[k:k + 7]) for k in range(0, 70, 7))):
                raise AssertionError(
                    f"row {expected} at byte {position} is {found.group(0)!r}")
            rows += 1
            last_row = (expected, text)
        else:
            control, body = (expected[:1], expected[1:]) if expected else (b" ", b"")
            wanted = (b"\f" if control == b"1" else b"\n" if owed else b"") + body + b"\r"
            if found.group(0) != wanted:
                raise AssertionError(
                    f"at byte {position}: {found.group(0)!r} where {wanted!r} belongs")
        owed = True
        position = found.end()
    if last_row is not None:
        label, text = last_row
        (_, _, columns), = table_rows(label, label, 1)
        exact = row_record(label, pressures(columns))[1:]
        if text != exact:
            raise AssertionError(f"last row {label} is {text!r}, not {exact!r}")
    return rows
