"""Exact reference for table::SaturationPressure (Sonntag 1990 formula).

Drives the tool $MORV_BUILD_DIR/pressure (tests/tools/pressure.cc), which
prints for each binary32 temperature the binary32 result, the binary64
exponent `a` before exp and the binary64 exp(a). The temperatures: the table's
points, the binary32 nearest each i/10 from -100 to +200 degrees, a few
thousand seeded random binary32 values in -273 .. 2450 and a few edge cases.

For each one the same steps are evaluated exactly with mpmath (200 bits, the
constants being the exact binary32 values). The binary32 result must be the
correctly rounded binary32 of the exact value, except where the exact value
lies so close to a binary32 rounding boundary (the midpoint between adjacent
binary32) that the binary64 evaluation's error bound reaches across it: those
may differ by one binary32 ulp; they are printed, and must be rare.

Also checked, for every temperature: the tool's `a` is bit for bit the same
binary64 steps replayed in Python (whose floats are binary64 and whose
math.log/math.exp are the same C library's), its exp(a) is math.exp(a), the
binary32 result is exp(a) rounded once, and exp(a) is within a first-order
error bound of the exact value.
"""

import math
import os
import random
import unittest
from fractions import Fraction

from mpmath import mp, mpf

import e2e_support as e
from e2e_support import f32_bits, f32_from_bits, f64_bits, f64_from_bits

mp.prec = 200


def to_fraction(value):
    """Exact Fraction of a finite mpf or float."""
    if isinstance(value, float):
        return Fraction(value)
    sign, man, exp, _ = value._mpf_
    if not man:
        assert value == 0, value  # not inf or nan
        return Fraction(0)
    return (-1 if sign else 1) * Fraction(int(man)) * (Fraction(2) ** exp)


def round_binary32(value):
    """Nearest binary32 (ties to even, subnormals, overflow to inf) of an exact
    non-negative Fraction, returned as a Python float."""
    assert value >= 0
    if value == 0:
        return 0.0
    e = value.numerator.bit_length() - value.denominator.bit_length()
    if Fraction(2) ** e > value:
        e -= 1
    e = max(e, -126)
    quantum = Fraction(2) ** (e - 23)
    n, rest = divmod(value, quantum)
    half = quantum / 2
    if rest > half or (rest == half and n % 2 == 1):
        n += 1
    result = n * quantum
    if result >= 2**128:
        return math.inf
    return float(result)


def nearest_binary32(fraction):
    """Nearest binary32 of any exact Fraction (for the table's temperatures)."""
    if fraction < 0:
        return -round_binary32(-fraction)
    return round_binary32(fraction)


def ulp64(value):
    """Binary64 ulp at a positive value (subnormal spacing below 2^-1022)."""
    value = abs(to_fraction(value)) if not isinstance(value, Fraction) else abs(value)
    if value < Fraction(2) ** -1022:
        return Fraction(2) ** -1074
    e = value.numerator.bit_length() - value.denominator.bit_length()
    if Fraction(2) ** e > value:
        e -= 1
    return Fraction(2) ** (e - 52)


def half_ulp(value):
    return float(ulp64(Fraction(abs(value)))) / 2 if value != 0 else 0.0


# The six constants: decimal, binary32 bit pattern (the nearest binary32).
CONSTANTS = {
    "offset": ("273.15", 0x43889333),
    "inverse": ("6096.9385", 0x45BE8782),
    "constant": ("21.2409642", 0x41A9ED7F),
    "linear": ("0.02711193", 0x3CDE19D7),
    "quadratic": ("1.673952e-5", 0x378C6BD8),
    "logarithm": ("2.433502", 0x401BBE7F),
}
C = {name: f32_from_bits(bits) for name, (_, bits) in CONSTANTS.items()}
OFF, C1, C0, C3, C4, C5 = (C[n] for n in
                           ("offset", "inverse", "constant", "linear", "quadratic", "logarithm"))


def binary64_steps(t):
    """The formula's binary64 steps, replayed with Python floats; returns the
    intermediates (for the error bound) and a."""
    x = t + OFF
    q = C1 / x
    a1 = -q + C0
    p3 = C3 * x
    a2 = a1 - p3
    p4a = C4 * x
    p4b = p4a * x
    a3 = a2 + p4b
    log_x = math.log(x)
    p5 = C5 * log_x
    a4 = p5 + a3
    return dict(x=x, q=q, a1=a1, p3=p3, a2=a2, p4a=p4a, p4b=p4b, a3=a3, log_x=log_x, p5=p5,
                a=a4)


def exponent_error_bound(s):
    """First-order bound on |binary64 a - exact a| (each rounding <= half an
    ulp times the derivative of a with respect to that intermediate; log
    within one ulp), with a small safety factor."""
    x = s["x"]
    dadx = abs(C1 / (x * x) - C3 + 2 * C4 * x + C5 / x)
    bound = (dadx * half_ulp(x) + half_ulp(s["q"]) + half_ulp(s["a1"]) + half_ulp(s["p3"])
             + half_ulp(s["a2"]) + x * half_ulp(s["p4a"]) + half_ulp(s["p4b"])
             + half_ulp(s["a3"]) + C5 * 2 * half_ulp(s["log_x"]) + half_ulp(s["p5"])
             + half_ulp(s["a"]))
    return bound * 1.01


def exact_exponent(t):
    x = mpf(t) + mpf(OFF)  # exact: both are binary32
    a = -(mpf(C1) / x) + mpf(C0)
    a = a - mpf(C3) * x
    a = a + (mpf(C4) * x) * x
    a = mpf(C5) * mp.log(x) + a
    return a


# Whether the tool's math library is this Python's (the C library of this
# system), or another system's (the Windows build under Wine).
SAME_LIBRARY = not os.environ.get("MORV_RUNNER")


def run_tool(temperatures):
    rows = []
    for line, t in zip(e.pressure_tool(f32_bits(t) for t in temperatures), temperatures):
        t_bits, p_bits, a_bits, e_bits = line
        assert t_bits == f32_bits(t), line
        rows.append((f32_from_bits(p_bits), f64_from_bits(a_bits), f64_from_bits(e_bits)))
    assert len(rows) == len(temperatures), (len(rows), len(temperatures))
    return rows


def table_temperatures():
    return [nearest_binary32(Fraction(i, 10)) for i in range(-1000, 2001)]


def random_temperatures(count=4000, seed=19900901):
    rng = random.Random(seed)
    values = []
    while len(values) < count:
        t = e.f32(rng.uniform(-273.0, 2450.0))
        if -273.0 <= t <= 2450.0:
            values.append(t)
    return values


def nearest_midpoint(value):
    """The binary32 rounding boundary nearest the exact non-negative Fraction
    `value`: the midpoint between the two binary32 around it (2^-150 below the
    smallest subnormal, FLT_MAX + half an ulp at the top)."""
    rounded = Fraction(round_binary32(value)) if round_binary32(value) != math.inf else None
    if rounded is None:
        return Fraction(2) ** 128 - Fraction(2) ** 103
    bits = f32_bits(float(rounded))
    below = Fraction(f32_from_bits(bits - 1)) if bits > 0 else -Fraction(f32_from_bits(1))
    above = (Fraction(f32_from_bits(bits + 1)) if bits + 1 < 0x7F800000
             else Fraction(2) ** 128)
    low, high = (below + rounded) / 2, (rounded + above) / 2
    return low if value - low < high - value else high


class Stats:
    """Worst cases of one group of temperatures."""

    def __init__(self):
        self.count = 0
        self.worst_a = (0.0, None)      # |a - exact a| as a fraction of its bound
        self.worst_e = (0.0, None)      # |exp(a) - exact| in binary64 ulps
        self.largest_bound = (0.0, None)
        self.closest = (math.inf, None)  # exact value's distance to a boundary, ulps

    def add(self, t, a_ratio, error_e, bound_e, distance):
        self.count += 1
        self.worst_a = max(self.worst_a, (a_ratio, t))
        self.worst_e = max(self.worst_e, (error_e, t))
        self.largest_bound = max(self.largest_bound, (bound_e, t))
        self.closest = min(self.closest, (distance, t))

    def __str__(self):
        return ("%d values; worst |a - exact a| %.3f of its bound (T=%r);"
                " worst |exp(a) - exact| %.2f binary64 ulps (T=%r), largest bound %.1f (T=%r);"
                " closest exact value to a binary32 rounding boundary %.1f binary64 ulps (T=%r)"
                % (self.count, *self.worst_a, *self.worst_e, *self.largest_bound, *self.closest))


EDGE_BITS = [0x00000000, 0x41A00000, 0x42C80000, 0x3C23D70A,  # 0, 20, 100, 0.01
             0xC3636A52, 0xC3636A51, 0xC3636A53, 0xC3636A50,  # underflow threshold
             0x45194959, 0x4519495A, 0x45194958, 0x4519495B]  # overflow threshold


class SaturationReferenceTest(unittest.TestCase):

    def test_constants_are_the_binary32_nearest_the_decimals(self):
        for name, (decimal, bits) in CONSTANTS.items():
            self.assertEqual(f32_bits(nearest_binary32(Fraction(decimal))), bits, name)

    def test_against_exact_evaluation(self):
        temperatures = (table_temperatures() + random_temperatures()
                        + [f32_from_bits(b) for b in EDGE_BITS])
        rows = run_tool(temperatures)
        exceptions = []
        # Statistics, per group: the table's points, and the others whose
        # result is a positive finite binary32 (below about -227.4 degrees the
        # result is 0 and the large |a| makes the binary64 error large, harmlessly).
        table_count = 3001
        stats = {"table": Stats(), "other, 0 < result < inf": Stats()}
        for index, (t, (result, a, exp_a)) in enumerate(zip(temperatures, rows)):
            label = "T=%r (0x%08x)" % (t, f32_bits(t))
            steps = binary64_steps(t)
            # Same binary64 steps bit for bit, exp(a) from the same libm, one
            # rounding. (A tool of another system's build, run through
            # MORV_RUNNER, has that system's log and exp: only the bounds
            # below hold it.)
            if SAME_LIBRARY:
                self.assertEqual(f64_bits(a), f64_bits(steps["a"]), label)
                self.assertEqual(f64_bits(exp_a), f64_bits(math.exp(a)), label)
            self.assertEqual(f32_bits(result), f32_bits(round_binary32(Fraction(exp_a))), label)

            exact_a = exact_exponent(t)
            bound_a = exponent_error_bound(steps)
            error_a = abs(to_fraction(exact_a) - Fraction(a))
            self.assertLessEqual(error_a, Fraction(bound_a), label)

            exact = to_fraction(mp.exp(exact_a))
            expected = round_binary32(exact)
            # exp(a) relative error <= bound_a (first order) + exp's own < 1 ulp.
            ulp = ulp64(exact) if exact > 0 else Fraction(2) ** -1074
            bound_e = Fraction(bound_a * 1.0001) * exact / ulp + 1
            error_e = abs(Fraction(exp_a) - exact) / ulp
            self.assertLessEqual(error_e, bound_e, label)
            # Distance of the exact value to the nearest binary32 rounding boundary.
            boundary = nearest_midpoint(exact)
            distance = abs(exact - boundary) / ulp64(boundary)

            group = ("table" if index < table_count else
                     "other, 0 < result < inf" if 0 < result < math.inf else None)
            if group:
                stats[group].add(t, float(error_a) / bound_a, float(error_e), float(bound_e),
                                 float(distance))

            if f32_bits(result) == f32_bits(expected):
                continue
            # Allowed only as a one-ulp difference across the midpoint, with the
            # exact value within the evaluation's error bound of that midpoint.
            self.assertEqual(abs(f32_bits(result) - f32_bits(expected)), 1, label)
            self.assertEqual(boundary, (Fraction(result) + Fraction(expected)) / 2, label)
            self.assertLessEqual(abs(exact - boundary), abs(Fraction(exp_a) - exact), label)
            self.assertLessEqual(distance, bound_e, label)
            exceptions.append((t, result, expected, float(distance), float(bound_e)))

        print("\n%d temperatures" % len(temperatures))
        for name, group in stats.items():
            print("  %s: %s" % (name, group))
        print("%d exceptions (result one binary32 ulp from the correctly rounded value):"
              % len(exceptions))
        for t, result, expected, distance, bound in exceptions:
            print("  T=%r (0x%08x): program %r (0x%08x), correctly rounded %r (0x%08x),"
                  " exact value %.2f binary64 ulps from the midpoint (bound %.1f)"
                  % (t, f32_bits(t), result, f32_bits(result), expected, f32_bits(expected),
                     distance, bound))
        self.assertLess(len(exceptions), 0.001 * len(temperatures))

    def test_edge_temperatures_round_as_the_exact_value(self):
        # The pinned thresholds of saturation_pressure_test.cc, checked exactly.
        last_zero, first_positive = f32_from_bits(0xC3636A52), f32_from_bits(0xC3636A51)
        last_finite, first_inf = f32_from_bits(0x45194959), f32_from_bits(0x4519495A)
        exact = {t: to_fraction(mp.exp(exact_exponent(t)))
                 for t in (last_zero, first_positive, last_finite, first_inf)}
        self.assertEqual(round_binary32(exact[last_zero]), 0.0)
        self.assertEqual(round_binary32(exact[first_positive]), 2.0**-149)
        self.assertTrue(math.isfinite(round_binary32(exact[last_finite])))
        self.assertEqual(round_binary32(exact[first_inf]), math.inf)
        rows = run_tool([last_zero, first_positive, last_finite, first_inf, -273.15, -274.0,
                         math.nan, 2500.0])
        results = [row[0] for row in rows]
        self.assertEqual(f32_bits(results[0]), 0)
        self.assertEqual(results[1], 2.0**-149)
        self.assertTrue(math.isfinite(results[2]))
        self.assertEqual(results[3], math.inf)
        self.assertEqual(f32_bits(results[4]), 0)  # x == 0 exactly: +0
        self.assertTrue(math.isnan(results[5]))
        self.assertTrue(math.isnan(results[6]))
        self.assertEqual(results[7], math.inf)


if __name__ == "__main__":
    unittest.main()
