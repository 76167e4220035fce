"""Accuracy of table::SaturationPressure (Sonntag 1990) against IAPWS-95.

The reference is the IAPWS-95 saturation pressure from the `iapws` package:
the liquid and vapour densities that satisfy the phase-equilibrium (Maxwell)
conditions of the IAPWS-95 Helmholtz equation, exactly as
iapws.iapws95.IAPWS95._saturation solves them, but with a tight tolerance, a
convergence check, and (below 0 degrees) the previous temperature's solution
as the starting point. The pressures of the program come from the tool
$MORV_BUILD_DIR/pressure (tests/tools/pressure.cc).

Asserted: within 0.01 % from 0.01 to 100 degrees (every table point i/10 plus
0.01). Printed only: the deviation from -40 to 0 degrees against the
metastable (supercooled-liquid) extension of IAPWS-95, which reaches down
to about -39.6 degrees only (the sweep stops at -39.5).
"""

import math
import unittest
import warnings

import e2e_support as e
from e2e_support import f32

with warnings.catch_warnings():
    warnings.simplefilter("ignore")  # scipy.exp etc. deprecated inside iapws
    from scipy.optimize import fsolve
    from iapws.iapws95 import IAPWS95, _phir, _phird

TOLERANCE = 1e-4  # 0.01 %


def program_pressures(temperatures):
    lines = e.pressure_tool(e.f32_bits(t) for t in temperatures)
    assert len(lines) == len(temperatures)
    return [e.f32_from_bits(line[1]) for line in lines]


class Iapws95Saturation:
    """IAPWS-95 saturation states, solved like IAPWS95._saturation."""

    def __init__(self):
        self.water = IAPWS95()
        self.constants = self.water._constants
        self.rhoc = self.water.rhoc
        self.tc = self.water.Tc
        self.r = self.water.R  # kJ/(kg K)

    def solve(self, kelvin, guess=None):
        """Returns (rho_liquid, rho_vapour, pressure in Pa)."""
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # scipy.exp etc. deprecated inside iapws
            return self._solve(kelvin, guess)

    def _solve(self, kelvin, guess):
        tau = self.tc / kelvin
        if guess is None:
            guess = (self.water._Liquid_Density(kelvin), self.water._Vapor_Density(kelvin))

        def equations(densities):
            delta_l, delta_g = densities[0] / self.rhoc, densities[1] / self.rhoc
            phir_l, phir_g = _phir(tau, delta_l, self.constants), _phir(tau, delta_g, self.constants)
            phird_l = _phird(tau, delta_l, self.constants)
            phird_g = _phird(tau, delta_g, self.constants)
            j_l, j_g = delta_l * (1 + delta_l * phird_l), delta_g * (1 + delta_g * phird_g)
            k_l = delta_l * phird_l + phir_l + math.log(delta_l)
            k_g = delta_g * phird_g + phir_g + math.log(delta_g)
            # Equal Gibbs energies and pressures; the pressure residual is
            # relative (the liquid's J = delta (1 + delta phird) is a
            # cancellation near 0, good to about 1e-8 of the vapour's).
            return [(k_g - k_l), (j_g - j_l) / j_g]

        solution, info, status, message = fsolve(equations, list(guess), xtol=1e-12,
                                                 full_output=True)
        # fsolve may stop on "not making good progress" at the rounding-noise
        # floor; what counts is the residual and the consistency below.
        residual_k, residual_j = info["fvec"]
        rho_l, rho_g = solution
        if not (status in (1, 5) and abs(residual_k) < 1e-10 and abs(residual_j) < 1e-5
                and rho_l > 10 * rho_g > 0):
            raise AssertionError("IAPWS-95 saturation did not converge at %r K: %s %s"
                                 % (kelvin, message, info["fvec"]))
        delta_l, delta_g = rho_l / self.rhoc, rho_g / self.rhoc
        phir_l, phir_g = _phir(tau, delta_l, self.constants), _phir(tau, delta_g, self.constants)
        pressure_kpa = (self.r * kelvin * rho_l * rho_g / (rho_l - rho_g)
                        * (phir_l - phir_g + math.log(delta_l / delta_g)))
        # The Maxwell-criterion pressure must be the vapour's own pressure.
        vapour_kpa = rho_g * self.r * kelvin * (1 + delta_g * _phird(tau, delta_g, self.constants))
        if abs(pressure_kpa / vapour_kpa - 1) > 1e-7:
            raise AssertionError("IAPWS-95 saturation inconsistent at %r K: %r kPa, vapour %r kPa"
                                 % (kelvin, pressure_kpa, vapour_kpa))
        return rho_l, rho_g, pressure_kpa * 1000.0


def deviations(temperatures, references):
    pressures = program_pressures(temperatures)
    return [(p / ref - 1.0, t, p, ref) for t, p, ref in zip(temperatures, pressures, references)]


def describe(rows):
    worst = max(rows, key=lambda row: abs(row[0]))
    low = min(rows)
    high = max(rows)
    return ("max |relative deviation| %.3e (%.5f %%) at %.2f degrees (program %.7g Pa,"
            " IAPWS-95 %.7g Pa); range %+.3e (%.2f) .. %+.3e (%.2f)"
            % (abs(worst[0]), 100 * abs(worst[0]), worst[1], worst[2], worst[3],
               low[0], low[1], high[0], high[1]))


class IapwsAccuracyTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.saturation = Iapws95Saturation()

    def test_solver_matches_the_library(self):
        # Our convergence-checked solution is the library's own IAPWS-95 one.
        for kelvin in (273.16, 293.15, 323.15, 373.15):
            ours = self.saturation.solve(kelvin)[2]
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                library = self.saturation.water._saturation(kelvin)[2] * 1000.0
            self.assertAlmostEqual(ours / library, 1.0, delta=1e-9, msg=kelvin)
        # The check values of the IAPWS-95 release (Table 8, saturation) ...
        self.assertAlmostEqual(self.saturation.solve(275.0)[2] / 0.698451167e3, 1.0, delta=1e-8)
        self.assertAlmostEqual(self.saturation.solve(450.0)[2] / 0.932203564e6, 1.0, delta=1e-8)
        # ... and the triple point, 611.655 Pa (to IAPWS-95's own fit).
        self.assertAlmostEqual(self.saturation.solve(273.16)[2], 611.655, delta=0.002)

    def test_within_a_hundredth_of_a_percent_from_0_01_to_100_degrees(self):
        temperatures = [f32(0.01)] + [f32(i / 10) for i in range(1, 1001)]
        references = [self.saturation.solve(t + 273.15)[2] for t in temperatures]
        rows = deviations(temperatures, references)
        print("\n0.01 .. 100 degrees, %d points against IAPWS-95: %s" % (len(rows), describe(rows)))
        for deviation, t, p, ref in rows:
            self.assertLess(abs(deviation), TOLERANCE,
                            "%r degrees: program %r Pa, IAPWS-95 %r Pa" % (t, p, ref))

    def test_supercooled_deviation_is_reported(self):
        # Informational: IAPWS-95 extended into the metastable supercooled
        # liquid, followed down from 0 degrees by continuation. Its liquid
        # branch ends near -39.6 degrees (the IAPWS-95 liquid spinodal reaches
        # zero pressure there: no liquid state at the vapour pressure below),
        # so the sweep stops at -39.5.
        temperatures = [f32(-i / 10) for i in range(0, 396)]
        references = []
        guess = None
        for t in temperatures:
            rho_l, rho_g, pressure = self.saturation.solve(t + 273.15, guess)
            guess = (rho_l, rho_g)
            references.append(pressure)
        rows = deviations(temperatures, references)
        print("\n-39.5 .. 0 degrees (supercooled), %d points against the IAPWS-95 metastable"
              " extension (informational): %s" % (len(rows), describe(rows)))
        for deviation, t, p, ref in rows:
            if t in (-39.5, -30.0, -20.0, -10.0, 0.0):
                print("  %6.1f degrees: program %.7g Pa, IAPWS-95 %.7g Pa, %+.3e"
                      % (t, p, ref, deviation))


if __name__ == "__main__":
    unittest.main()
