#!/usr/bin/env python3
"""Whole-process benchmark of the program against the reference writer.

Workloads (answers on standard input, output to /dev/null and into a pipe):
  W   one table, TMIN 0, TMAX 999999, pitch number 1 (1,000,000 rows)
  W2  3,000 cycles of TMIN -100, TMAX 200, pitch number 1 (903,000 rows)
The reference writer replays the program's own records, captured beforehand
and held in memory, one write per record, and reports the time of its writes
alone. The program is timed as a whole process (start-up and reading its
answers included), so the ratio leans against the program. Runs are paired
(A B, B A, ...); the figure is the median of the pair-by-pair time ratios,
with its spread (the middle half of the ratios, and the extremes). Both runs
of a pair are made on one processor, the pairs taking the processors in turn:
on these machines the time between two writes differs by up to a third from
one processor to the other, so a pair split over two of them would measure
the processors, not the programs. Also: peak
memory on W and on a 100-row table, one short cycle (11-row table) against
a minimal C++ program that prints 20 lines, and the chart of the widest range
the options accept (--svg, 42,949,672,960 values) against the CSV of a table
of 10,000 values: the chart must cost no more than a small table.

  whole_program.py BUILD_DIR [--runs N] [--quick]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def answers_w():
    return b"2\n0\n999999\n1\n2\n"


def answers_w2(cycles=3000):
    cycle = b"2\n-100\n200\n1\n"
    return (cycle + b"1\n") * (cycles - 1) + cycle + b"2\n"


def answers_short():
    return b"2\n0\n100\n2\n2\n"


def answers_100_rows():
    return b"2\n0\n99\n1\n2\n"


class pinned:
    """Keeps this process, and so the children it starts meanwhile, on
    processor `cpu` (None: wherever it was). Pinning here rather than in the
    child (a preexec_fn) lets the child start without a fork of the whole
    Python process, which costs several milliseconds a run that are not the
    program's."""

    def __init__(self, cpu):
        self.cpu = cpu

    def __enter__(self):
        self.saved = os.sched_getaffinity(0)
        if self.cpu is not None:
            os.sched_setaffinity(0, {self.cpu})

    def __exit__(self, *exc):
        os.sched_setaffinity(0, self.saved)


def run_timed(argv, stdin_bytes, sink, self_timed=False, cpu=None):
    """Runs argv once, on processor `cpu` if given; returns (seconds, exit
    status). A self-timed program prints its own elapsed seconds as the last
    line of its error stream."""
    with tempfile.TemporaryFile() as answers, tempfile.TemporaryFile() as errors, pinned(cpu):
        answers.write(stdin_bytes)
        answers.seek(0)
        start = time.perf_counter()
        if sink == "null":
            with open(os.devnull, "wb") as out:
                proc = subprocess.run(argv, stdin=answers, stdout=out, stderr=errors)
            status = proc.returncode
        else:
            proc = subprocess.Popen(argv, stdin=answers, stdout=subprocess.PIPE, stderr=errors)
            while proc.stdout.read(1 << 16):
                pass
            status = proc.wait()
        elapsed = time.perf_counter() - start
        if self_timed:
            errors.seek(0)
            elapsed = float(errors.read().split()[-1])
    return elapsed, status


def peak_rss_kib(argv, stdin_bytes):
    """Peak resident memory of one run, in KiB (GNU time's %M: the program's
    own, not that of the Python that starts it)."""
    with tempfile.TemporaryFile() as answers, tempfile.NamedTemporaryFile() as report:
        answers.write(stdin_bytes)
        answers.seek(0)
        subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%M"] + argv, stdin=answers,
                       stdout=subprocess.DEVNULL, check=False)
        return int(open(report.name).read().split()[-1])


def capture(build, stdin_bytes, path):
    with tempfile.TemporaryFile() as answers:
        answers.write(stdin_bytes)
        answers.seek(0)
        subprocess.run([os.path.join(build, "record_capture"), path], stdin=answers,
                       stdout=subprocess.DEVNULL, check=False)


def paired(program, reference, stdin_bytes, sink, runs):
    """Runs the pairs, the program first in one pair and the reference first
    in the next, so that a machine speeding up or slowing down favours
    neither."""
    ratios, a_times, b_times = [], [], []
    processors = sorted(os.sched_getaffinity(0))
    for i in range(runs):
        cpu = processors[i // 2 % len(processors)]  # each order on each processor

        def program_run():
            a, status = run_timed(program, stdin_bytes, sink, cpu=cpu)
            if status != 0:
                raise SystemExit(f"program exited with {status}")
            return a

        def reference_run():
            return run_timed(reference, b"", sink, self_timed=True, cpu=cpu)[0]

        if i % 2 == 0:
            a = program_run()
            b = reference_run()
        else:
            b = reference_run()
            a = program_run()
        a_times.append(a)
        b_times.append(b)
        ratios.append(a / b)
    return ratios, a_times, b_times


def describe(name, ratios, a_times, b_times):
    med = statistics.median(ratios)
    q1, _, q3 = statistics.quantiles(ratios, n=4)
    print(f"{name:28s} ratio median {med:.3f}  (middle half {q1:.3f} to {q3:.3f}, "
          f"min {min(ratios):.3f}, max {max(ratios):.3f}); "
          f"program {statistics.median(a_times):.3f} s, reference {statistics.median(b_times):.3f} s")
    return med


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--quick", action="store_true", help="small workloads, for a smoke run")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    program = [os.path.join(build, "morvandelquistor")]

    workloads = [("W", answers_w()), ("W2", answers_w2())]
    if args.quick:
        workloads = [("W (quick)", b"2\n0\n9999\n1\n2\n"), ("W2 (quick)", answers_w2(30))]

    with tempfile.TemporaryDirectory() as tmp:
        for name, answers in workloads:
            path = os.path.join(tmp, "capture.bin")
            capture(build, answers, path)
            reference = [os.path.join(build, "reference_writer"), path]
            for sink in ("null", "pipe"):
                ratios, a, b = paired(program, reference, answers, sink, args.runs)
                describe(f"{name} to {'/dev/null' if sink == 'null' else 'a pipe'}", ratios, a, b)

    rss_w = peak_rss_kib(program, answers_w() if not args.quick else b"2\n0\n9999\n1\n2\n")
    rss_100 = peak_rss_kib(program, answers_100_rows())
    rss_min = peak_rss_kib([os.path.join(build, "minimal_program")], b"")
    print(f"peak memory: W {rss_w} KiB, 100-row table {rss_100} KiB, minimal C++ program {rss_min} KiB")

    short, minimal = [], []
    for _ in range(max(args.runs, 21)):
        t, _ = run_timed(program, answers_short(), "null")
        short.append(t)
        t, _ = run_timed([os.path.join(build, "minimal_program")], b"", "null")
        minimal.append(t)
    ratio = statistics.median(short) / statistics.median(minimal)
    print(f"short cycle (11 rows) {statistics.median(short) * 1e3:.2f} ms, "
          f"minimal program {statistics.median(minimal) * 1e3:.2f} ms, ratio {ratio:.3f}")

    widest_chart = program + ["--tmin", "-214748e4", "--tmax", "2.14748e9", "--pitch", "0.1",
                              "--svg"]
    small_csv = program + ["--tmin", "0", "--tmax", "999", "--pitch", "1", "--csv"]
    chart, table = [], []
    for _ in range(max(args.runs, 21)):
        t, status = run_timed(widest_chart, b"", "null")
        if status != 0:
            raise SystemExit(f"the chart exited with {status}")
        chart.append(t)
        t, _ = run_timed(small_csv, b"", "null")
        table.append(t)
    ratio = statistics.median(chart) / statistics.median(table)
    print(f"chart of the widest range {statistics.median(chart) * 1e3:.2f} ms, "
          f"CSV of 10,000 values {statistics.median(table) * 1e3:.2f} ms, ratio {ratio:.3f}")


if __name__ == "__main__":
    main()
