"""End-to-end tests of the chart (--svg), looked at as a person would: the
document rendered by a real SVG renderer (rsvg-convert) and the picture
checked pixel by pixel against the axes' own ticks; the document read as
XML and held to the structure a renderer enforces; its line checked against
the table's own values (the CSV of the same range).

Run from tests/: python3 -m unittest -v e2e_svg_test
(needs rsvg-convert and xmllint: Debian's librsvg2-bin and libxml2-utils,
and PIL: python3-pil)
"""

import bisect
import csv
import io
import math
import os
import re
import subprocess
import unittest
import xml.etree.ElementTree as ET

from PIL import Image

import e2e_support as e

SVG = "{http://www.w3.org/2000/svg}"
# The plot area (table/svg_chart.h).
LEFT, TOP, WIDTH, HEIGHT = 90, 60, 680, 370
RIGHT, BOTTOM = LEFT + WIDTH, TOP + HEIGHT
# What a renderer draws of the document: these elements, no script, no
# external file.
ELEMENTS = {"svg", "title", "defs", "clipPath", "rect", "g", "path", "text", "tspan", "polyline"}


def options(tmin, tmax, pitch, *more):
    return ("--tmin", tmin, "--tmax", tmax, "--pitch", pitch, "--svg", *more)


def is_line(pixel):
    """The line's blue (#1f5fbf) and its blends with the white around it; the
    grid and the text are grey or black."""
    r, g, b = pixel[:3]
    return b - r > 40


class Chart:
    """One chart: its document, its picture and its axes as its ticks say."""

    def __init__(self, testcase, document):
        self.document = document
        self.root = ET.fromstring(document)
        path = testcase.tmp.join("chart.svg")
        with open(path, "wb") as f:
            f.write(document)
        subprocess.run(["xmllint", "--noout", path], check=True)
        png = testcase.tmp.join("chart.png")
        subprocess.run(["rsvg-convert", "-o", png, path], check=True)
        self.image = Image.open(png).convert("RGB")
        self.pixels = self.image.load()
        texts = list(self.root.iter(SVG + "text"))
        self.x_ticks = [(float(t.get("x")), float(t.text)) for t in texts
                        if t.get("text-anchor") == "middle" and t.get("y") == str(BOTTOM + 19)]
        self.y_ticks = []
        self.log = False
        for t in texts:
            if t.get("text-anchor") != "end":
                continue
            superscript = t.find(SVG + "tspan")
            if superscript is not None:
                self.log = True
                value = float(superscript.text)  # the decade
            else:
                value = float(t.text)
            self.y_ticks.append((float(t.get("y")) - 4, value))

    @staticmethod
    def _map(ticks):
        (p0, v0), (p1, v1) = ticks[0], ticks[-1]
        return lambda v: p0 + (v - v0) / (v1 - v0) * (p1 - p0)

    def x_of(self, celsius):
        return self._map(self.x_ticks)(celsius)

    def y_of(self, pascals):
        return self._map(self.y_ticks)(math.log10(pascals) if self.log else pascals)

    def line_pixels(self):
        w, h = self.image.size
        return [(x, y) for x in range(w) for y in range(h) if is_line(self.pixels[x, y])]

    def polylines(self):
        return [[tuple(map(float, point.split(","))) for point in p.get("points").split()]
                for p in self.root.iter(SVG + "polyline")]


class ChartTest(e.E2ECase):

    def chart(self, *arguments, env=None):
        result = e.run(b"", env=env, arguments=arguments, timeout=120)
        self.assertEqual((result.status, result.stderr), (0, b""))
        return Chart(self, result.stdout)

    def assertStructure(self, chart):
        root = chart.root
        self.assertEqual((root.tag, root.get("version")), (SVG + "svg", "1.1"))
        self.assertTrue(chart.document.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\n'))
        ids = {element.get("id") for element in root.iter() if element.get("id")}
        for element in root.iter():
            self.assertIn(element.tag.removeprefix(SVG), ELEMENTS)
            for name, value in element.attrib.items():
                self.assertNotIn("href", name)
                for reference in re.findall(r"url\(#([^)]*)\)", value):
                    self.assertIn(reference, ids)

    def assertPassesThrough(self, chart, celsius, pascals):
        """A pixel of the line within 2 px of where the ticks put the value."""
        x, y = chart.x_of(celsius), chart.y_of(pascals)
        near = [(px, py) for px in range(round(x) - 2, round(x) + 3)
                for py in range(round(y) - 2, round(y) + 3) if is_line(chart.pixels[px, py])]
        self.assertTrue(near, f"no line within 2 px of {celsius} degrees, {pascals} Pa "
                              f"at ({x:.1f}, {y:.1f})")

    def assertRisesAndStaysInside(self, chart):
        """Monotonic left to right, each column of the line no lower than the
        one before; nothing of it outside the plot area."""
        columns = {}
        for x, y in chart.line_pixels():
            self.assertTrue(LEFT - 1 <= x <= RIGHT + 1 and TOP - 1 <= y <= BOTTOM + 1, (x, y))
            columns.setdefault(x, []).append(y)
        self.assertTrue(columns, "no line drawn")
        tops = [min(columns[x]) for x in sorted(columns)]
        for left, right in zip(tops, tops[1:]):
            self.assertLessEqual(right, left + 1)
        return min(columns), max(columns)

    def assertLabelsDrawn(self, chart):
        """Dark pixels where each tick label stands."""
        for x, _ in chart.x_ticks:
            self.assertTrue(self.dark_in(chart, x - 12, BOTTOM + 8, x + 12, BOTTOM + 22), x)
        for y, _ in chart.y_ticks:
            self.assertTrue(self.dark_in(chart, LEFT - 60, y - 10, LEFT - 6, y + 6), y)

    @staticmethod
    def dark_in(chart, x0, y0, x1, y1):
        return any(sum(chart.pixels[x, y]) < 300
                   for x in range(int(x0), int(x1)) for y in range(int(y0), int(y1)))

    def test_a_narrow_range_on_a_linear_axis(self):
        chart = self.chart(*options("0", "10", "0.1"))
        self.assertStructure(chart)
        self.assertFalse(chart.log)
        self.assertPassesThrough(chart, 0, 611.2127)
        self.assertPassesThrough(chart, 10, 1228.1)
        self.assertRisesAndStaysInside(chart)
        self.assertLabelsDrawn(chart)

    def test_the_common_range_on_a_logarithmic_axis(self):
        for scale in ((), ("--scale", "log")):
            with self.subTest(scale=scale):
                chart = self.chart(*options("-40", "100", "1", *scale))
                self.assertStructure(chart)
                self.assertTrue(chart.log)
                self.assertPassesThrough(chart, 0, 611.2127)
                self.assertPassesThrough(chart, 100, 101419)
                self.assertRisesAndStaysInside(chart)
                self.assertLabelsDrawn(chart)

    def test_a_linear_axis_asked_for(self):
        chart = self.chart(*options("-40", "100", "1", "--scale", "linear"))
        self.assertFalse(chart.log)
        self.assertPassesThrough(chart, 100, 101419)
        self.assertRisesAndStaysInside(chart)
        self.assertLabelsDrawn(chart)

    def test_a_range_through_absolute_zero(self):
        # No value below -273.15 degrees. On a linear axis the line starts
        # there (0 Pa); on the logarithmic one that the pressures' span
        # chooses, where the pressure is above 0 (-227.4 degrees).
        for scale, start in ((("--scale", "linear"), -273), ((), -227)):
            with self.subTest(scale=scale):
                chart = self.chart(*options("-300", "-200", "1", *scale))
                self.assertStructure(chart)
                first, _ = self.assertRisesAndStaysInside(chart)
                self.assertLessEqual(abs(first - chart.x_of(start)), 2)

    def test_a_range_past_the_single_precision_overflow(self):
        # +inf from 2452.58 degrees on: the line ends there.
        chart = self.chart(*options("2400", "2500", "1"))
        self.assertStructure(chart)
        _, last = self.assertRisesAndStaysInside(chart)
        self.assertLessEqual(abs(last - chart.x_of(2452)), 2)
        self.assertLabelsDrawn(chart)

    def test_nothing_to_draw_is_said(self):
        chart = self.chart(*options("-400", "-300", "1"))
        self.assertStructure(chart)
        self.assertEqual(chart.polylines(), [])
        self.assertEqual(chart.line_pixels(), [])
        self.assertIn(b">No pressure in this range can be drawn</text>", chart.document)
        self.assertTrue(self.dark_in(chart, LEFT + 200, TOP + 170, RIGHT - 200, TOP + 200))

    def test_the_widest_range_is_a_small_document(self):
        chart = self.chart(*options("-214748e4", "2.14748e9", "0.1"))
        self.assertStructure(chart)
        self.assertLess(len(chart.document), 200_000)
        self.assertLessEqual(sum(len(p) for p in chart.polylines()), 2 * WIDTH)

    def test_the_line_is_the_tables_values(self):
        # 7,010 values, about ten a pixel column: each point is one of
        # them, where the ticks put it (to the document's hundredth of a
        # pixel), and the first and the last value of each pixel column are
        # among them, which draws what every value would.
        arguments = ("-100", "600", "0.1")
        chart = self.chart(*options(*arguments))
        table = e.run(b"", arguments=("--tmin", arguments[0], "--tmax", arguments[1],
                                      "--pitch", arguments[2], "--csv"), timeout=120)
        rows = [(float(t), p) for t, p in
                list(csv.reader(io.StringIO(table.stdout.decode())))[1:]]
        low, high = rows[0][0], rows[-1][0]
        shown = [(t, float(p)) for t, p in rows
                 if p not in ("#N/A", "#NUM!") and (not chart.log or float(p) > 0)]
        mapped = [(chart.x_of(t), chart.y_of(p)) for t, p in shown]
        xs = [x for x, _ in mapped]
        points = [point for line in chart.polylines() for point in line]
        self.assertLessEqual(len(points), 2 * WIDTH)
        drawn = set()
        for x, y in points:
            i = bisect.bisect_left(xs, x - 0.02)
            match = [j for j in range(i, min(i + 40, len(mapped)))
                     if abs(mapped[j][0] - x) <= 0.02 and abs(mapped[j][1] - y) <= 0.02]
            self.assertTrue(match, (x, y))
            drawn.update(match)
        columns = {}
        for j, (t, _) in enumerate(shown):
            # The last value, at the right edge, is in the last column.
            column = min(math.floor((t - low) / (high - low) * WIDTH), WIDTH - 1)
            columns.setdefault(column, []).append(j)
        for column, indices in columns.items():
            self.assertIn(indices[0], drawn, column)
            self.assertIn(indices[-1], drawn, column)

    def test_the_words_are_the_users(self):
        english = self.chart(*options("-40", "100", "1")).document.decode()
        self.assertIn("Saturation vapour pressure of water, Sonntag (1990): "
                      "-40 to 100 \u00b0C, pitch 1.0", english)
        self.assertIn(">Temperature (\u00b0C)</text>", english)
        japanese = self.chart(*options("-40", "100", "1"),
                              env=e.base_env(LC_ALL=None, LANG="ja_JP.UTF-8")).document.decode()
        self.assertIn("\u6c34\u306e\u98fd\u548c\u6c34\u84b8\u6c17\u5727 Sonntag (1990): "
                      "-40 \u301c 100 \u00b0C\u3001\u523b\u307f 1.0", japanese)
        self.assertIn(">\u6e29\u5ea6 (\u00b0C)</text>", japanese)
        self.assertIn(">\u98fd\u548c\u6c34\u84b8\u6c17\u5727 (Pa)</text>", japanese)

    def test_the_readmes_picture_is_the_programs(self):
        # docs/chart.svg, which docs/chart.png renders, is what the program
        # writes now: make it anew with the command of its README text.
        with open(os.path.join(e.SOURCE_DIR, "docs", "chart.svg"), "rb") as f:
            kept = f.read()
        self.assertEqual(self.chart(*options("-40", "100", "1")).document, kept,
                         "docs/chart.svg is out of date: LC_ALL=C morvandelquistor --tmin -40 "
                         "--tmax 100 --pitch 1 --svg > docs/chart.svg; "
                         "rsvg-convert docs/chart.svg -o docs/chart.png")

    @unittest.skipUnless(e.WINDOWS, "the Windows build against the Linux build")
    def test_the_windows_chart_is_the_linux_charts_bytes(self):
        linux = os.path.join(e.BUILD_DIR, "morvandelquistor")
        for arguments in (options("0", "10", "0.1"), options("-40", "100", "1"),
                          options("-300", "-200", "1", "--scale", "linear"),
                          options("2400", "2500", "1"), options("-214748e4", "2.14748e9", "0.1")):
            with self.subTest(arguments=arguments):
                windows = e.run(b"", arguments=arguments, timeout=120)
                native = subprocess.run([linux, *arguments], env=e.base_env(),
                                        capture_output=True, timeout=120)
                self.assertEqual((windows.status, windows.stdout),
                                 (native.returncode, native.stdout))


if __name__ == "__main__":
    unittest.main()
