#!/usr/bin/env python3
"""numpy on the same curve and method as BM_TransitionTime: the transition
time of a 0..100 s chronopotentiogram (tau = 40 s) from the least-squares
slope over a moving window of 2h+1 points (h = points / 200), the steepest
rise above the flattest slope before it, the noise check on at most about
4096 windows, and the parabola between points. The window sums come from
cumulative sums, so every step is a whole-array operation. Prints the mean
time per run in ms, like the C++ benchmarks."""

import sys

from comparison import mean_ms, require

np = require("numpy", "transition_numpy", "python3-numpy")

POINTS = 1_000_000
RUNS = 10


def sand_curve(n):
    i = np.arange(n, dtype=np.int64)
    t = i * (100.0 / n)
    u = np.sqrt(t / 40.0)
    with np.errstate(divide="ignore", invalid="ignore"):
        e = np.where(u < 1, np.minimum(0.3, 0.025693 * np.log((0.02 + u) / (1 - u))), 0.3)
    noise = 0.002 * (((i * 7919) % 1000) / 500.0 - 1.0)
    return t, e + noise, np.full(n, 1e-6)


def transition_time(t, e, current, time_min, time_max):
    lo = np.searchsorted(t, min(time_min, time_max), "left")
    hi = np.searchsorted(t, max(time_min, time_max), "right")
    t, e = t[lo:hi], e[lo:hi]
    n = len(t)
    h = max(2, n // 200)
    w = 2 * h + 1
    if n < w + 2:
        return None
    direction = -1.0 if current[lo] < 0 else 1.0
    tr = t - t[0]
    er = direction * (e - e[0])

    def window_sums(x):
        c = np.concatenate(([0.0], np.cumsum(x)))
        return c[w:] - c[:-w]

    st, stt, se, ste = window_sums(tr), window_sums(tr * tr), window_sums(er), window_sums(tr * er)
    den = w * stt - st * st
    s = np.where(den > 0, (w * ste - st * se) / np.where(den > 0, den, 1.0), 0.0)
    score = np.empty_like(s)
    score[0] = -np.inf
    score[1:] = s[1:] - np.minimum.accumulate(s)[:-1]
    c = int(np.argmax(score))
    peak = s[c]

    stride = max(1, len(s) // 4096)
    idx = np.arange(0, len(s), stride)
    typical = np.median(s[idx])
    later = idx[idx >= w]
    if len(later) >= 16:
        changes = s[later] - s[later - w]
        spread = 1.4826 * np.median(np.abs(changes - np.median(changes))) / np.sqrt(2.0)
    else:
        spread = 1.4826 * np.median(np.abs(s[idx] - typical))
    rise = min(score[c], peak - typical)
    window_seconds = abs(t[-1] - t[0]) * 2 * h / (n - 1)
    if not (peak > 0 and rise > 6 * spread and rise > 0.5 * peak and rise * window_seconds > 1e-6):
        return None
    k = c + h
    tau = t[k]
    if 0 < c < len(s) - 1:
        curvature = s[c - 1] - 2 * peak + s[c + 1]
        if curvature < 0:
            offset = min(0.5, max(-0.5, 0.5 * (s[c - 1] - s[c + 1]) / curvature))
            tau += offset * ((t[k + 1] - t[k]) if offset > 0 else (t[k] - t[k - 1]))
    return tau


def main():
    t, e, current = sand_curve(POINTS)
    tau = transition_time(t, e, current, 0.0, 100.0)
    wall, cpu = mean_ms(lambda: transition_time(t, e, current, 0.0, 100.0), RUNS)
    print("numpy %s, mean of %d runs" % (np.__version__, RUNS))
    print("%-28s %13s %13s" % ("Benchmark", "Time", "CPU"))
    print("%-28s %10.1f ms %10.1f ms tau %s" % ("numpy_TransitionTime/%d" % POINTS, wall, cpu,
                                                 "%.4f s" % tau if tau is not None else "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
