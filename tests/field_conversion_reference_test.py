"""Checks records::ConvertRealField (F10.0) and ConvertIntegerField (I4)
against an independent exact reference written here with fractions.Fraction.

The C++ side is driven through the tool $MORV_BUILD_DIR/convert_fields
(tests/tools/convert_fields.cc) in its --hex mode, so fields may hold any
byte. The reference does not share structure with the C++ scanner: it
strips the leading bytes, takes the sign and the special words, then deletes
the blanks and matches the rest against one regular expression; the value is
computed with exact rationals, and the binary32 rounding is done on Fractions.

Several thousand seeded fields run in the normal run (a few seconds); set
MORV_LONG_SWEEPS=1 in the environment for a much longer sweep.
"""

import os
import random
import re
import struct
import subprocess
import unittest
from fractions import Fraction

import e2e_support as e

SEED = 0x4D6F7276  # "Morv"
LONG = os.environ.get("MORV_LONG_SWEEPS", "") not in ("", "0")
RANDOM_COUNT = 60000 if LONG else 6000

INF_BITS = 0x7F800000
SIGN_BIT = 0x80000000
NAN_BITS = 0x7FBFFFFF

OVERFLOW_THRESHOLD = Fraction(2) ** 128 - Fraction(2) ** 103
NORMAL_THRESHOLD = Fraction(1, 2**126) - Fraction(1, 2**150)
ZERO_THRESHOLD = Fraction(1, 2**150)
MIN_SUBNORMAL = Fraction(1, 2**149)

# ---------------------------------------------------------------------------
# The reference.


def pad(text, width):
    """The field as the program cuts it: the first `width` bytes, padded."""
    return text[:width].ljust(width, b" ")


def ref_integer(field):
    """I<w>, blank mode null. Returns (ok, value)."""
    if b"\t" in field:
        return False, None
    body = field.lstrip(b" ")
    negative = False
    if body[:1] in (b"+", b"-"):
        negative = body[:1] == b"-"
        body = body[1:]
    digits = body.replace(b" ", b"")
    if not re.fullmatch(rb"[0-9]*", digits):
        return False, None
    value = int(digits) if digits else 0
    if negative:
        value = -value
    if not -(2**31) <= value <= 2**31 - 1:
        return False, None
    return True, value


# After the sign, with the blanks deleted: mantissa, then an optional
# exponent that starts at a letter (optionally followed by a sign) or at a
# bare sign.
REAL_BODY = re.compile(
    rb"(?P<int>[0-9]*)(?:\.(?P<frac>[0-9]*))?"
    rb"(?:(?:[EeDdQq](?P<lsign>[+-]?)|(?P<bsign>[+-]))(?P<exp>[0-9]*))?"
)


def bits_of(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def floor_log2(x):
    """floor(log2(x)) for a positive Fraction."""
    e = x.numerator.bit_length() - x.denominator.bit_length()
    if Fraction(2) ** e > x:
        e -= 1
    assert Fraction(2) ** e <= x < Fraction(2) ** (e + 1)
    return e


def binary32_nearest_even(x):
    """x (a Fraction, NORMAL_THRESHOLD <= x < OVERFLOW_THRESHOLD) rounded to
    binary32, to nearest with ties to even; returns the bits."""
    e = max(floor_log2(x), -126)
    ulp = Fraction(2) ** (e - 23)
    units = x / ulp
    m = units.numerator // units.denominator
    rest = units - m
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and m % 2 == 1):
        m += 1
    result = m * ulp
    assert result < Fraction(2) ** 128
    return bits_of(float(result))  # exact: a binary32 value is a double


def binary32_subnormal_away(x):
    """ZERO_THRESHOLD < x < NORMAL_THRESHOLD to the nearest multiple of
    2^-149, halfway away from zero; returns the bits (the multiple)."""
    units = x / MIN_SUBNORMAL + Fraction(1, 2)
    m = units.numerator // units.denominator
    assert 1 <= m < 2**23
    return m


def ref_real(field):
    """F<w>.0, blank mode null. Returns (ok, bits or None)."""
    text = field.lstrip(b" \t\n\v\f\r")
    negative = False
    signed = False
    if text[:1] in (b"+", b"-"):
        negative = text[:1] == b"-"
        signed = True
        text = text[1:]
    text = text.lstrip(b" ")
    sign_bit = SIGN_BIT if negative else 0

    if text[:1] in (b"I", b"i"):
        if text.lower() == b"infinity":
            return True, sign_bit | INF_BITS
        return False, None
    if text[:1] in (b"N", b"n"):
        if not signed and text.lower() == b"nan":
            return True, NAN_BITS
        return False, None

    match = REAL_BODY.fullmatch(text.replace(b" ", b""))
    if match is None:
        return False, None
    int_digits = match["int"].decode()
    frac_digits = (match["frac"] or b"").decode()
    exp_sign = (match["lsign"] or match["bsign"] or b"").decode()
    exp_digits = (match["exp"] or b"").decode().lstrip("0")

    significant = (int_digits + frac_digits).lstrip("0")
    if not significant:
        return True, 0  # +0.0 whatever the sign and the exponent
    overflow = (False, sign_bit | INF_BITS)
    signed_zero = (True, sign_bit)

    if len(exp_digits) > 4:
        return signed_zero if exp_sign == "-" else overflow
    e = int(exp_digits or "0") * (-1 if exp_sign == "-" else 1)
    n = len(significant)
    k = e - len(frac_digits)
    if n > 19:  # documented choice: truncate after the 19th digit
        k += n - 19
        n = 19
        significant = significant[:19]
    q = int(significant)
    if n + k > 39:
        return overflow
    if n + k < -45:
        return signed_zero

    p = float(Fraction(10) ** k)  # the correctly rounded double
    x = Fraction(float(Fraction(q) * Fraction(p)))  # product rounded to double
    if x >= OVERFLOW_THRESHOLD:
        return overflow
    if x >= NORMAL_THRESHOLD:
        return True, sign_bit | binary32_nearest_even(x)
    if x <= ZERO_THRESHOLD:
        return signed_zero
    return True, sign_bit | binary32_subnormal_away(x)


# ---------------------------------------------------------------------------
# Field generators.


def exact_decimal(x):
    """(digits, exponent) with x == int(digits) * 10**exponent, x a positive
    Fraction whose denominator is a power of two."""
    den = x.denominator
    scale = 0
    while den % 2 == 0:
        den //= 2
        scale += 1
    assert den == 1
    # x = num / 2^scale = num * 5^scale / 10^scale
    return str(x.numerator * 5**scale), -scale


def decimal_fields(x, width, rng, max_digits=None):
    """Fields of `width` bytes that write x (a Fraction) rounded to various
    numbers of significant digits, in various layouts; those that do not fit
    are left out."""
    digits, exponent = exact_decimal(x)
    out = []
    top = len(digits) if max_digits is None else min(len(digits), max_digits)
    for s in range(1, top + 1):
        head = int(digits[:s])
        rest = digits[s:]
        variants = {head}
        if rest:
            variants.add(head + 1)  # the other side of x
            variants.add(head + (1 if rest[0] >= "5" else 0))
        e = exponent + len(rest)
        for h in variants:
            hs = str(h)
            layouts = [
                hs + "E" + str(e),
                hs + ("+" if e >= 0 else "-") + str(abs(e)),
                hs[0] + "." + hs[1:] + "e" + str(e + len(hs) - 1),
                hs[0] + "." + hs[1:] + "D" + str(e + len(hs) - 1),
            ]
            if -12 <= e <= 0 and len(hs) > -e:
                layouts.append(hs[: len(hs) + e] + "." + hs[len(hs) + e :])
            if 0 <= e <= 9:
                layouts.append(hs + "0" * e)
            for text in layouts:
                b = text.encode()
                if len(b) <= width:
                    lead = rng.randrange(width - len(b) + 1)
                    out.append(pad(b" " * lead + b, width))
    return out


def random_token_field(rng, width):
    """Bytes drawn from a weighted alphabet that hits every scan rule."""
    alphabet = (
        [b"0", b"1", b"5", b"9", b"7", b"3"] * 6
        + [b" "] * 8
        + [b"."] * 3
        + [b"+", b"-"] * 3
        + [b"E", b"e", b"D", b"d", b"Q", b"q"]
        + [b"\t", b"\n", b"\r", b"\x0b", b"\x0c", b"\x1a", b"\x00", b"\x08"]
        + [b"\x0e", b"\x1f", b"\x7f", b"\x80"]
        + [b"I", b"i", b"N", b"n", b"a", b"F", b"_", b",", b"x", b"\x82", b"\xff"]
    )
    length = rng.randrange(width + 1)
    return pad(b"".join(rng.choice(alphabet) for _ in range(length)), width)


def random_number_field(rng, width):
    """A well-formed number, perhaps with blanks scattered in it."""
    sign = rng.choice(["", "", "+", "-"])
    n_int = rng.randrange(0, 9)
    n_frac = rng.randrange(0, 6)
    digits = "".join(rng.choice("0123456789") for _ in range(n_int))
    if rng.random() < 0.3:
        digits = "0" * rng.randrange(3) + digits
    text = sign + digits
    if rng.random() < 0.6:
        text += "." + "".join(rng.choice("0123456789") for _ in range(n_frac))
    if rng.random() < 0.6:
        lead = rng.choice(["E", "e", "D", "d", "Q", "q", "+", "-", "E+", "E-", "d-", "q+"])
        exp = str(rng.randrange(0, 60))
        if rng.random() < 0.2:
            exp = "0" * rng.randrange(1, 4) + exp
        if rng.random() < 0.05:
            exp = ""
        text += lead + exp
    b = text.encode()
    while rng.random() < 0.3 and len(b) < width:  # a blank somewhere inside
        at = rng.randrange(len(b) + 1)
        b = b[:at] + b" " + b[at:]
    if len(b) > width:
        b = b[:width]
    lead = rng.randrange(width - len(b) + 1)
    return pad(b" " * lead + b, width)


def random_magnitude_field(rng, width):
    """Digits and an exponent aimed at a given power of ten."""
    n = rng.randrange(1, 8)
    q = rng.randrange(10 ** (n - 1), 10**n)
    target = rng.randrange(-50, 42)
    e = target - n
    text = str(q) + rng.choice(["E", "", "e", "Q"]) + ("-" if e < 0 else "+") + str(abs(e))
    if rng.random() < 0.5 and text.startswith(str(q) + "E"):
        text = str(q) + "E" + str(e)
    b = text.encode()
    if len(b) > width:
        return None
    if rng.random() < 0.3:
        b = b"-" + b
        if len(b) > width:
            return None
    return pad(b" " * rng.randrange(width - len(b) + 1) + b, width)


def subnormal_field(rng, width):
    """A value in the binary32 subnormal range, near a halfway point."""
    m = rng.randrange(1, 2**23)
    x = Fraction(4 * (2 * m + 1) + rng.randrange(-3, 4), 2**152)
    fields = decimal_fields(x, width, rng, max_digits=8)
    return rng.choice(fields) if fields else None


def binary32_neighbours_halfway():
    """Halfway points between adjacent binary32 values near the interesting
    places: 2^24, the top, the bottom of the normal range, the subnormals."""
    points = []
    top = Fraction(2) ** 127
    for j in range(0, 4):  # (FLT_MAX - j ulp) and its upper neighbour
        points.append(Fraction(2) ** 128 - Fraction(2) ** 104 * j - Fraction(2) ** 103)
    points.append(top)
    for j in range(0, 3):
        points.append(Fraction(1, 2**126) + Fraction(2 * j + 1, 2**150))
        points.append(Fraction(1, 2**126) - Fraction(2 * j + 1, 2**150))
    for m in (0, 1, 2, 3, 4, 5, 1000, 2**22, 2**23 - 2, 2**23 - 1):
        points.append(Fraction(2 * m + 1, 2**150))
    for m in range(0, 6):
        points.append(Fraction(2**24 + 2 * m + 1))
        points.append(Fraction(2**25 + 4 * m + 2))
    for e in (-100, -60, -30, -1, 1, 30, 60, 100):
        points.append(Fraction(2) ** e * Fraction(2**24 + 1, 2**24))
    return points


def exact_double_fields(target, rng, width=40, ndigits=19):
    """Wide fields (`ndigits` significant digits) whose q * P(k), rounded to a
    double, is exactly `target` (a double given as a Fraction), and the
    nearest fields on either side that give the neighbouring doubles; found
    by searching q near target."""
    digits, exponent = exact_decimal(target)
    k = exponent + len(digits) - ndigits
    if len(digits) >= ndigits:
        head = int(digits[:ndigits])
    else:
        head = int(digits) * 10 ** (ndigits - len(digits))
    p = Fraction(float(Fraction(10) ** k))

    def x_of(q):
        return Fraction(float(q * p))

    hit = next((head + d for d in sorted(range(-5000, 5001), key=abs)
                if x_of(head + d) == target), None)
    if hit is None:  # few digits: q * P(k) may step over target
        return []
    below = hit
    while x_of(below) == target:
        below -= 1
    above = hit
    while x_of(above) == target:
        above += 1
    out = []
    for q in (hit, below, above, below + 1, above - 1):
        text = f"{q}E{k}".encode()
        if rng.random() < 0.5:
            text = b"-" + text
        out.append(pad(text, width))
    return out


def boundary_fields(rng):
    fields = []
    f = [
        b"", b"2", b" 1 2", b"12345", b"+", b"-", b"-5", b"-12.5", b".5", b"5.", b"1e2",
        b"1E+2", b"1D2", b"1q2", b"1+2", b"1.5-1", b"1+", b"1E", b"1 000", b"E5", b"--1",
        b"+-1", b"-0.0", b"\t25", b"a", b"1.2.3", b"1_000", b"12 C", b"\x82\x51", b"1E39",
        b"3.4E38", b"1E-46", b"-1E-99", b"12345678901", b"  Infinity", b" -Infinity",
        b"Infinity", b"       NaN", b"-NaN", b"5\x1a", b"       nan", b"    +NaN",
        b"  iNfInItY", b"+ Infinity", b"   Infinit", b"       Inf", b"Inf", b"1E99999",
        b"1E-99999", b"0E99999", b"1E00039", b"1E0000038", b"1E-00045", b"1+-2", b"1E+-2",
        b"1E2+", b"1E2.5", b"1 E 2", b"1 + 2", b"- 1", b"-\t1", b"1\t", b"\n\r\x0b\x0c 1",
        b"1\n", b".", b"-.", b"E", b"+E-", b"0.000000001", b"9999999999", b"4294967296",
        b"2147483647", b"2147483648", b"-2147483648", b"-2147483649", b"1E-45", b"1.4E-45",
        b"7E-46", b"7.1E-46", b"1.17549E-38", b"1.1754942E-38", b"3402823+32",
        b"3402824+32", b"16777217", b"33554434", b"33554438", b"1Q-1", b"1d-1",
        b"\x0e7", b"\x1f7", b"\x7f7", b"7\x0e", b" Infinity1", b"NaN1", b"   InfinityInfinity",
    ]
    for text in f:
        fields.append(pad(text, 10))
        fields.append(pad(text, 4))
        fields.append(text)  # as it stands: other widths
    for k in range(-70, 50):
        for text in (f"1E{k}", f"10E{k - 1}", f".1E{k + 1}", f"1{'+' if k >= 0 else '-'}{abs(k)}"):
            fields.append(pad(text.encode(), 10))
        fields.append(pad(("-%dE%d" % (rng.randrange(1, 10), k)).encode(), 10))
        fields.append(pad(f"1{'0' * max(0, k)}".encode(), 10))
    for x in binary32_neighbours_halfway():
        fields.extend(decimal_fields(x, 10, rng))
        fields.extend(decimal_fields(x, 24, rng, max_digits=22))  # general widths
    # Doubles that q * P(k) hits exactly: the thresholds and their neighbours.
    doubles = [
        OVERFLOW_THRESHOLD,
        Fraction(2) ** 128 - Fraction(2) ** 104,  # FLT_MAX
        NORMAL_THRESHOLD,
        Fraction(1, 2**126),
        ZERO_THRESHOLD,
        Fraction(3, 2**150),
        Fraction(5, 2**150),
        Fraction(2**24 - 1, 2**150),
        Fraction(2**24 - 3, 2**150),
    ]
    for d in doubles:
        for ndigits in (15, 16, 17, 19):  # q <= 2^53 (one multiply) and above
            fields.extend(exact_double_fields(d, rng, ndigits=ndigits))
    # q > 2^53 exactly halfway between two doubles (k = 0, P(0) = 1), where
    # the tie of the exact 128-bit product must go to even: the doubles on
    # either side are a binary32 halfway point h and h + 2 ulp.
    for e in range(54, 64):
        for _ in range(6):
            h = 2**e + (2 * rng.randrange(2**23) + 1) * 2 ** (e - 24)
            for q in (h, h - 2 ** (e - 53), h + 2 ** (e - 53), h + 2 ** (e - 52)):
                if q < 10**19:
                    fields.append(pad(str(q).encode(), 20))
    # Fields wider than F10.0: more than 19 digits, long zeros.
    for _ in range(300):
        n = rng.randrange(15, 45)
        text = "".join(rng.choice("0123456789") for _ in range(n))
        at = rng.randrange(n + 1)
        text = text[:at] + "." + text[at:]
        text += "E" + str(rng.randrange(-80, 40))
        fields.append(text.encode())
    fields.append(b"0." + b"0" * 60 + b"1E50")
    fields.append(b"1" + b"0" * 60 + b"E-50")
    return fields


def all_fields():
    rng = random.Random(SEED)
    fields = boundary_fields(rng)
    makers = [random_token_field, random_number_field, random_number_field]
    for _ in range(RANDOM_COUNT):
        fields.append(rng.choice(makers)(rng, rng.choice([10, 10, 10, 4])))
        f = random_magnitude_field(rng, 10)
        if f is not None:
            fields.append(f)
        if rng.random() < 0.3:
            f = subnormal_field(rng, 10 if rng.random() < 0.7 else 20)
            if f is not None:
                fields.append(f)
    return fields


# ---------------------------------------------------------------------------


def run_tool(fields):
    stdin = "".join(f.hex() + "\n" for f in fields)
    proc = subprocess.run(e.build_tool("convert_fields", "--hex"), input=stdin, capture_output=True, text=True,
                          check=True, timeout=600)
    lines = proc.stdout.splitlines()
    assert len(lines) == len(fields), (len(lines), len(fields))
    results = []
    for line in lines:
        tag_i, i_ok, i_value, tag_f, f_ok, f_bits = line.split()
        assert tag_i == "I" and tag_f == "F", line
        results.append((i_ok == "1", int(i_value), f_ok == "1", int(f_bits, 16)))
    return results


class ReferenceSelfTest(unittest.TestCase):
    """The reference itself against a table of typed answers and their values."""

    def real(self, text, width=10):
        return ref_real(pad(text, width))

    def test_table(self):
        def f(v):
            return bits_of(v)

        cases = {
            b"": (True, 0), b"2": (True, f(2.0)), b" 1 2": (True, f(12.0)),
            b"12345": (True, f(12345.0)), b"-": (True, 0), b"-5": (True, f(-5.0)),
            b"-12.5": (True, f(-12.5)), b".5": (True, f(0.5)), b"1+2": (True, f(100.0)),
            b"1q2": (True, f(100.0)), b"1+": (True, f(1.0)), b"1E": (True, f(1.0)),
            b"1 000": (True, f(1000.0)), b"E5": (True, 0), b"--1": (True, 0),
            b"+-1": (True, 0), b"-0.0": (True, 0), b"\t25": (True, f(25.0)),
            b"a": (False, None), b"1.2.3": (False, None), b"1_000": (False, None),
            b"12 C": (False, None), b"\x82\x51": (False, None),
            b"1E39": (False, INF_BITS), b"1E-46": (True, 0), b"-1E-99": (True, SIGN_BIT),
            b"12345678901": (True, 0x4E932C06), b"  Infinity": (True, INF_BITS),
            b" -Infinity": (True, SIGN_BIT | INF_BITS), b"Infinity": (False, None),
            b"       NaN": (True, NAN_BITS), b"-NaN": (False, None), b"5\x1a": (False, None),
        }
        for text, want in cases.items():
            with self.subTest(text=text):
                self.assertEqual(self.real(text), want)
        self.assertEqual(self.real(b"1.5-1"), (True, f(float(15 * Fraction(float(Fraction(1, 100)))))))
        self.assertEqual(ref_integer(pad(b"12345", 4)), (True, 1234))
        self.assertEqual(ref_integer(pad(b"1 000", 4)), (True, 100))
        self.assertEqual(ref_integer(pad(b"       NaN", 4)), (True, 0))
        self.assertEqual(ref_integer(pad(b"-12.5", 4)), (False, None))
        self.assertEqual(ref_integer(pad(b"-5", 4)), (True, -5))

    def test_subnormal_halfway_away(self):
        self.assertEqual(binary32_subnormal_away(Fraction(5, 2**150)), 3)
        self.assertEqual(binary32_subnormal_away(Fraction(3, 2**150)), 2)
        self.assertEqual(binary32_nearest_even(NORMAL_THRESHOLD), 0x00800000)


class FieldConversionReferenceTest(unittest.TestCase):
    def test_against_exact_reference(self):
        fields = all_fields()
        self.assertGreater(len(fields), 5000)
        results = run_tool(fields)
        failures = []
        counts = {"real ok": 0, "real error": 0, "int ok": 0}
        for field, (i_ok, i_value, f_ok, f_bits) in zip(fields, results):
            want_f = ref_real(field)
            got_f = (f_ok, f_bits if (f_ok or f_bits & 0x7FFFFFFF == INF_BITS) else None)
            if not f_ok and want_f[1] is None:
                got_f = (False, None)
            if got_f != want_f:
                failures.append(f"F {field!r}: got {got_f}, want {want_f}")
            want_i = ref_integer(field)
            got_i = (i_ok, i_value if i_ok else None)
            if got_i != want_i:
                failures.append(f"I {field!r}: got {got_i}, want {want_i}")
            counts["real ok" if want_f[0] else "real error"] += 1
            counts["int ok"] += want_i[0]
        # The sweep must exercise both outcomes in bulk.
        self.assertGreater(counts["real ok"], 3000, counts)
        self.assertGreater(counts["real error"], 500, counts)
        self.assertGreater(counts["int ok"], 500, counts)
        self.assertEqual(failures[:40], [], f"{len(failures)} mismatches of {len(fields)}")


if __name__ == "__main__":
    unittest.main()
