"""The same binary32 pressure on every build, shown where builds could
differ: the temperatures of tests/data/near_rounding_boundaries.txt, whose
exp(a) lies within 4,096 binary64 ulps of a binary32 rounding boundary
(tests/tools/near_boundaries.cc makes the list and says why everywhere else
another C library's log and exp cannot change the binary32 result).

With MORV_REFERENCE_BUILD_DIR set (the Windows tests under Wine and the i686
tests under qemu set it to the 64-bit Linux build's tools), this build's `pressure` tool must give the reference
build's binary32 for every listed temperature. On every build the list is
checked against this build's own exp(a): each listed temperature still lies
near a boundary, so the list belongs to the formula's code as it is.

The build is found as the end-to-end tests find it (MORV_BUILD_DIR, else
build-test/ of this tree); a build without the tool is a failure, not a skip.

Run from tests/: python3 -m unittest -v pressure_across_builds_test
"""

import os
import unittest

import e2e_support as e

LIST = os.path.join(e.SOURCE_DIR, "tests", "data", "near_rounding_boundaries.txt")
MARGIN_ULPS = 4096
FLT_MAX = e.f32_from_bits(0x7F7FFFFF)


def listed_temperatures():
    """The bits of the listed temperatures, in the list's order."""
    with open(LIST) as f:
        return [int(line, 16) for line in f if line.strip()]


def pressures(build_dir, runner=None):
    """The pressure tool's lines for the listed temperatures, by temperature:
    (pressure bits, exp(a) bits). `runner`: as e2e_support.tool_command."""
    lines = e.pressure_tool(listed_temperatures(), build_dir=build_dir, runner=runner)
    return {temperature: (pressure, exp_a) for temperature, pressure, _, exp_a in lines}


def ulps_to_nearest_boundary(pressure_bits, exp_a_bits):
    """Binary64 ulps from exp(a) to the nearer midpoint around its binary32."""
    pressure = e.f32_from_bits(pressure_bits)
    below = e.f32_from_bits(pressure_bits - 1)
    above = (pressure + (pressure - below) if pressure == FLT_MAX
             else e.f32_from_bits(pressure_bits + 1))
    midpoints = ((pressure + below) / 2, (pressure + above) / 2)  # exact in binary64
    return min(abs(exp_a_bits - e.f64_bits(m)) for m in midpoints)


class NearBoundaryTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.here = pressures(e.BUILD_DIR)
        cls.listed = listed_temperatures()

    def test_every_listed_temperature_lies_near_a_boundary(self):
        self.assertEqual(len(self.listed), len(set(self.listed)))
        self.assertEqual(sorted(self.here), sorted(self.listed))
        far = [hex(t) for t, (p, exp_a) in self.here.items()
               if ulps_to_nearest_boundary(p, exp_a) > MARGIN_ULPS]
        self.assertEqual(far, [])

    @unittest.skipUnless(os.environ.get("MORV_REFERENCE_BUILD_DIR"),
                         "no other build to compare with (the Windows tests give one)")
    def test_this_build_gives_the_reference_builds_binary32(self):
        reference = pressures(os.environ["MORV_REFERENCE_BUILD_DIR"], runner=[])  # this machine's
        differing = [hex(t) for t in self.listed if self.here[t][0] != reference[t][0]]
        self.assertEqual(differing, [])


if __name__ == "__main__":
    unittest.main()
