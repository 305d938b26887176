#!/usr/bin/env python3
"""pandas writing the data text of BM_DataText: 1,000,000 lines of point
number, time and damped potential, TAB-separated, into an in-memory buffer
with DataFrame.to_csv(sep='\\t'). Given the benchmark program as its
argument, it runs BM_DataText in the same run and prints both side by side."""

import io
import json
import math
import os
import subprocess
import sys

from comparison import mean_ms, require

pandas = require("pandas", "datatext_pandas", "python3-pandas")

POINTS = 1_000_000
RUNS = 5


def frame():
    # The points of the C++ benchmark: 0.1 s apart, 150 mV * sin(i / 1000),
    # damped with 20 % as the text view shows them, in s and mV.
    times, damped = [], []
    y = None
    for i in range(POINTS):
        p = 150.0 * math.sin(i / 1000.0)
        y = p if y is None else y * 0.2 + p * 0.8
        times.append(i * 0.1)
        damped.append(y)
    f = pandas.DataFrame({"Time [s]": times, "Potential [mV]": damped},
                         index=pandas.RangeIndex(1, POINTS + 1, name="Point nr"))
    return f


def cpp_ms(program):
    """BM_DataText/1000000 of the benchmark program: (wall, cpu) in ms."""
    out = subprocess.run([program, "--benchmark_filter=^BM_DataText/1000000$",
                          "--benchmark_format=json"], check=True, capture_output=True,
                         text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
    b = json.loads(out)["benchmarks"][0]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale, b["cpu_time"] * scale


def main():
    f = frame()
    text = f.to_csv(sep="\t")
    if text.count("\n") != POINTS + 1:
        print("datatext_pandas: wrote %d lines, expected %d" % (text.count("\n"), POINTS + 1))
        return 1
    rows = [("pandas_to_csv_buffer/%d" % POINTS, mean_ms(lambda: f.to_csv(io.StringIO(), sep="\t"), RUNS))]
    if len(sys.argv) > 1 and os.path.exists(sys.argv[1]):
        rows.insert(0, ("BM_DataText/%d" % POINTS, cpp_ms(sys.argv[1])))
    print("pandas %s, mean of %d runs" % (pandas.__version__, RUNS))
    print("%-28s %13s %13s" % ("Benchmark", "Time", "CPU"))
    for name, (wall, cpu) in rows:
        print("%-28s %10.0f ms %10.0f ms" % (name, wall, cpu))
    if len(rows) == 2:
        print("BM_DataText is %.1fx faster than pandas in wall time, %.1fx in CPU time"
              % (rows[1][1][0] / rows[0][1][0], rows[1][1][1] / rows[0][1][1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
