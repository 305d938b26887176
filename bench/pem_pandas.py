#!/usr/bin/env python3
"""pandas on the same kind of .pem file as BM_PemOpen / BM_PemSave:
1,000,000 lines "time<TAB>potential" (4 and 3 decimals) after the "%" header.
Prints the mean time per run in ms, like the C++ benchmarks.

Given the JSON output of stepvane_bench (--benchmark_out=FILE), it prints
BM_PemOpen and BM_PemSave beside pandas and how many times faster they are."""

import json
import math
import os
import sys
import tempfile

from comparison import mean_ms, require

pandas = require("pandas", "pem_pandas", "python3-pandas")

POINTS = 1_000_000
RUNS = 5

HEADER = ("%[Setup]\r\n%Time: 0 .. 100 s\r\n%Potential: 0 .. 200 mV\r\n%Period: 100 ms\r\n"
          "%Damping: 0 %\r\n%Current: 1 uA\r\n%[Info]\r\n%Benchmark cell\r\n%25 C\r\n"
          "%[Program]\r\n%constant current\r\n%[Data]\r\n")


def write_sample(path):
    # The points of the C++ benchmark: 0.1 s apart, 150 mV * sin(i / 1000).
    with open(path, "w", newline="") as f:
        f.write(HEADER)
        f.writelines("%.4f\t%.3f\r\n" % (i * 0.1, 150.0 * math.sin(i / 1000.0))
                     for i in range(POINTS))


def main():
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "bench.pem")
        target = os.path.join(folder, "out.pem")
        write_sample(source)
        frame = pandas.read_csv(source, sep="\t", comment="%", header=None)
        if len(frame) != POINTS:
            print("pem_pandas: read %d rows, expected %d" % (len(frame), POINTS))
            return 1
        read = mean_ms(lambda: pandas.read_csv(source, sep="\t", comment="%", header=None), RUNS)
        write = mean_ms(lambda: frame.to_csv(target, sep="\t", header=False, index=False), RUNS)
    print("pandas %s, mean of %d runs" % (pandas.__version__, RUNS))
    print("%-28s %13s %13s" % ("Benchmark", "Time", "CPU"))
    for name, (wall, cpu) in (("pandas_read_csv/%d" % POINTS, read), ("pandas_to_csv/%d" % POINTS, write)):
        print("%-28s %10.0f ms %10.0f ms" % (name, wall, cpu))
    if len(sys.argv) > 1:
        compare(sys.argv[1], {"BM_PemOpen/%d" % POINTS: ("pandas_read_csv", read),
                              "BM_PemSave/%d" % POINTS: ("pandas_to_csv", write)})
    return 0


def compare(json_path, pairs):
    """Our benchmarks from Google Benchmark's JSON beside pandas, in ms."""
    to_ms = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    with open(json_path) as f:
        ours = {b["name"]: b for b in json.load(f)["benchmarks"] if b.get("run_type", "iteration") == "iteration"}
    print("%-20s %10s %10s %16s %10s %10s %7s %7s" % ("side by side", "Time", "CPU", "pandas", "Time", "CPU",
                                                      "faster", "(CPU)"))
    for name, (theirs, (wall, cpu)) in pairs.items():
        if name not in ours:
            continue
        b = ours[name]
        unit = to_ms[b.get("time_unit", "ns")]
        ms, cpu_ms = b["real_time"] * unit, b["cpu_time"] * unit
        print("%-20s %7.1f ms %7.1f ms %16s %7.1f ms %7.1f ms %6.1fx %6.1fx"
              % (name, ms, cpu_ms, theirs, wall, cpu, wall / ms, cpu / cpu_ms))


if __name__ == "__main__":
    sys.exit(main())
