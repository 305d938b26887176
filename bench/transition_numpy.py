#!/usr/bin/env python3
"""numpy on the same curve and method as BM_TransitionTime: the transition
times of a 0..100 s chronopotentiogram (tau = 40 s) by the steepest point.
The potentials are each the median of three neighbours first. The search: the least-squares slope over a moving window of 2h+1 points
(h = points / 200) from cumulative sums, kept per block of h/4 windows as
the block's largest and smallest slope, the noise check on at most about
4096 windows, and the rises that fall again by half. Each rise measured on
the points around it: the local fit's window walked along the same ladder
of sizes to the rise's own, the parabola between points, the tangent there.
The diagnostics of the first wave over 0.1 tau .. 0.9 tau (at most 4096
bins). Left out, as they cost nothing measurable next to the rest: the
plateau lines, the foot and the half height (a few hundred points each).
Then the slope at a picked point as BM_SlopeAtPick takes it: the damped
curve filtered from the checkpoint before the window (the filter's
recurrence in blocks of matrix products), and the least-squares slope over
the window.
Prints the mean time per run in ms, like the C++ benchmarks."""

import math
import sys

from comparison import mean_ms, require

np = require("numpy", "transition_numpy", "python3-numpy")

POINTS = [1_000_000, 10_000_000]
RUNS = 5


def sand_curve(n):
    i = np.arange(n, dtype=np.int64)
    t = i * (100.0 / n)
    u = np.sqrt(t / 40.0)
    with np.errstate(divide="ignore", invalid="ignore"):
        e = np.where(u < 1, np.minimum(0.3, 0.025693 * np.log((0.02 + u) / (1 - u))), 0.3)
    noise = 0.002 * (((i * 7919) % 1000) / 500.0 - 1.0)
    return t, e + noise, np.full(n, 1e-6)


def upper_median(x):
    """The element at size/2 in order, as std::nth_element gives it."""
    k = len(x) // 2
    return np.partition(x, k)[k]


def median3(e):
    """Each potential as the median of itself and its two neighbours (the
    end points as they are): single points far off the curve removed."""
    m = e.copy()
    a, b, c = e[:-2], e[1:-1], e[2:]
    m[1:-1] = np.maximum(np.minimum(a, b), np.minimum(np.maximum(a, b), c))
    return m


def window_slopes(t, e, h):
    """The least-squares slope of every window of 2h+1 points (t, e from one
    reference), one per window centre."""
    w = 2 * h + 1

    def sums(x):
        c = np.concatenate(([0.0], np.cumsum(x)))
        return c[w:] - c[:-w]

    st, stt, se, ste = sums(t), sums(t * t), sums(e), sums(t * e)
    den = w * stt - st * st
    return np.where(den > 0, (w * ste - st * se) / np.where(den > 0, den, 1.0), 0.0)


def rung(j):
    return max(2, int(round(2 * math.sqrt(2.0) ** j)))


def rung_near(h):
    return 0 if h <= 2 else int(round(2 * math.log2(h / 2)))


def profile(t, e, centre, h, lo, hi):
    reach = 12 * h + 8
    a, b = max(centre - reach, lo + h), min(centre + reach, hi - h)
    if b < a:
        return None
    s = window_slopes(t[a - h:b + h + 1] - t[a], e[a - h:b + h + 1] - e[a], h)
    f, to = max(a, centre - reach // 2), min(b, centre + reach // 2)
    f, to = min(f, to), max(f, to)
    peak = min(max(centre, a), b)
    best = f + int(np.argmax(s[f - a:to - a + 1]))
    if s[best - a] > s[peak - a]:
        peak = best
    base = float(np.min(s[:peak - a + 1]))
    half = base + 0.5 * (s[peak - a] - base)
    above = s > half
    below_left = np.nonzero(~above[:peak - a])[0]
    left = a + (below_left[-1] + 1 if len(below_left) else 0)
    below_right = np.nonzero(~above[peak - a + 1:])[0]
    right = peak + (below_right[0] if len(below_right) else b - peak)
    return dict(h=h, a=a, b=b, s=s, peak=peak, base=base, left=left, right=right)


def measure(t, e, centre, lo, hi, search_h):
    spacing = (t[hi] - t[lo]) / max(1, hi - lo)
    na, nb = max(lo + 1, centre - 256), min(hi - 1, centre + 256)
    d2 = np.abs(e[na + 1:nb + 2] - 2 * e[na:nb + 1] + e[na - 1:nb])
    noise = 1.4826 * upper_median(d2) / math.sqrt(6.0) if len(d2) >= 8 else 0.0
    max_rung = max(0, rung_near((hi - lo) / 8) - 1)
    j = min(rung_near(search_h), max_rung)
    r = profile(t, e, centre, rung(j), lo, hi)
    direction = 0
    for _ in range(64):
        centre = r["peak"]
        wanted = (r["right"] - r["left"] + 1) / 8
        rise = r["s"][r["peak"] - r["a"]] - r["base"]
        if noise > 0 and rise > 0 and spacing > 0:
            ratio = noise / (0.05 * rise * spacing)
            wanted = max(wanted, (1.5 * ratio * ratio) ** (1 / 3))
        want = min(rung_near(wanted), max_rung)
        if want > j:
            if direction < 0:
                break
            direction, j = 1, j + 1
        elif want < j:
            if direction > 0:
                j -= 1
                r = profile(t, e, centre, rung(j), lo, hi)
                break
            direction, j = -1, j - 1
        else:
            break
        r = profile(t, e, centre, rung(j), lo, hi)
    if r["left"] <= r["a"] or r["right"] >= r["b"]:
        return None
    k, h, s, a = r["peak"], r["h"], r["s"], r["a"]
    tau = t[k]
    if r["a"] < k < r["b"]:
        sp, s0, sn = s[k - 1 - a], s[k - a], s[k + 1 - a]
        curvature = sp - 2 * s0 + sn
        if curvature < 0:
            offset = min(0.5, max(-0.5, 0.5 * (sp - sn) / curvature))
            tau += offset * ((t[k + 1] - t[k]) if offset > 0 else (t[k] - t[k - 1]))
    tangent = np.polyfit(t[k - h:k + h + 1] - t[k], e[k - h:k + h + 1], 1)
    return tau, tangent, h


def diagnostics(t, e, tau):
    a, b = np.searchsorted(t, 0.1 * tau), np.searchsorted(t, 0.9 * tau)
    count = b - a
    per = -(-count // 4096)
    bins = count // per
    tm = t[a:a + bins * per].reshape(bins, per).mean(axis=1)
    em = e[a:a + bins * per].reshape(bins, per).mean(axis=1)
    rt, root = np.sqrt(tm), math.sqrt(tau)
    xr, xi = np.log((root - rt) / rt), np.log1p(-rt / root)
    return np.polyfit(xr, em, 1)[0], np.polyfit(xi, em, 1)[0]


def transition_times(t, e, current, time_min, time_max):
    first = np.searchsorted(t, min(time_min, time_max), "left")
    last = np.searchsorted(t, max(time_min, time_max), "right")
    n = last - first
    h = max(2, n // 200)
    w = 2 * h + 1
    if n < w + 2:
        return []
    direction = -1.0 if current[first] < 0 else 1.0
    ed = direction * median3(e)
    s = window_slopes(t[first:last] - t[first], ed[first:last] - ed[first], h)
    centres = len(s)
    block = max(1, h // 4)
    nb = -(-centres // block)
    padded = np.full(nb * block, np.nan)
    padded[:centres] = s
    blocks = padded.reshape(nb, block)
    filled = np.where(np.isnan(blocks), -np.inf, blocks)
    arg = np.argmax(filled, axis=1)
    bmax = filled[np.arange(nb), arg]
    bmin = np.nanmin(blocks, axis=1)
    after = np.arange(block)[None, :] > arg[:, None]
    bfall = np.where(after & ~np.isnan(blocks), blocks, np.inf).min(axis=1)
    bpeak = first + np.arange(nb) * block + arg + h

    stride = max(1, centres // 4096)
    idx = np.arange(0, centres, stride)
    typical = upper_median(s[idx])
    later = idx[idx >= w]
    if len(later) >= 16:
        changes = s[later] - s[later - w]
        spread = 1.4826 * upper_median(np.abs(changes - upper_median(changes))) / math.sqrt(2.0)
    else:
        spread = 1.4826 * upper_median(np.abs(s[idx] - typical))
    window_seconds = abs(t[last - 1] - t[first]) * 2 * h / (n - 1)
    clear = max(6 * spread, 1e-6 / window_seconds if window_seconds > 0 else 0.0)

    found = []
    valley, rising, peak, peak_centre = math.inf, False, 0.0, 0
    for b in range(nb):
        hi_s, lo_s = bmax[b], bmin[b]
        if not rising:
            if hi_s - valley > clear:
                rising, peak, peak_centre = True, hi_s, bpeak[b]
            valley = min(valley, lo_s)
            continue
        fall = lo_s
        if hi_s > peak:
            peak, peak_centre, fall = hi_s, bpeak[b], bfall[b]
        rise = peak - valley
        if fall <= peak - max(0.5 * rise, clear):
            if peak > 0 and rise > clear and rise > 0.5 * peak and peak - typical > clear:
                found.append(int(peak_centre))
            rising, valley = False, fall
    out = []
    for i, c in enumerate(found):
        lo = 0 if i == 0 else (found[i - 1] + c) // 2
        hi = len(t) - 1 if i + 1 == len(found) else (c + found[i + 1]) // 2
        m = measure(t, ed, c, lo, hi, h)
        if m is not None:
            out.append(m[0])
    if out:
        diagnostics(t, e, out[0])
    return out


SPACING = 1024  # points between two checkpoints of the damped curve
BLOCK = 64


def scan(c, r, z0):
    """z[k] = r * z[k-1] + c[k] with z[-1] = z0, in blocks of BLOCK: each
    block from a zero start by one matrix product, then the carries from
    block to block by the same scan over the blocks' last values."""
    n = len(c)
    if n == 0:
        return c.copy()
    nb = -(-n // BLOCK)
    padded = np.zeros(nb * BLOCK)
    padded[:n] = c
    k = np.arange(BLOCK)
    lag = k[:, None] - k[None, :]
    powers = np.where(lag >= 0, r ** np.clip(lag, 0, None), 0.0)
    local = padded.reshape(nb, BLOCK) @ powers.T
    decay = r ** (k + 1)
    if nb == 1:
        carries = np.array([z0])
    else:
        # The value at the end of each block: its own part plus the carry in.
        ends = scan(local[:, -1], r ** BLOCK, z0)
        carries = np.concatenate(([z0], ends[:-1]))
    return (local + carries[:, None] * decay[None, :]).ravel()[:n]


def damped(e, d):
    """The display filter over the whole curve: y0 = e0, yk = d y(k-1) + (1-d) ek."""
    return np.concatenate(([e[0]], scan((1 - d) * e[1:], d, e[0])))


def slope_at(t, e, d, checkpoints, index, h):
    """The least-squares slope of the damped curve over index - h .. index + h,
    filtered from the checkpoint before the window (as the C++ pick)."""
    n = len(t)
    lo, hi = max(0, index - h), min(n - 1, index + h)
    start = (lo // SPACING) * SPACING
    y = np.concatenate(([checkpoints[start // SPACING]],
                        scan((1 - d) * e[start + 1:hi + 1], d, checkpoints[start // SPACING])))
    window = y[lo - start:hi - start + 1]
    tt = t[lo:hi + 1] - t[index]
    ee = window - window[index - lo]
    m = hi - lo + 1
    st, se = tt.sum(), ee.sum()
    return (m * (tt * ee).sum() - st * se) / (m * (tt * tt).sum() - st * st)


def pick(t, e, d, checkpoints, h):
    """BM_SlopeAtPick's loop: picks near the end of the store, 777 points apart."""
    n = len(t)
    state = {"index": n - 3 * h}

    def one():
        slope_at(t, e, d, checkpoints, state["index"], h)
        state["index"] = state["index"] - 777 if state["index"] == n - 3 * h else state["index"] + 777
    return one


def main():
    print("numpy %s, mean of %d runs" % (np.__version__, RUNS))
    print("%-32s %13s %13s" % ("Benchmark", "Time", "CPU"))
    for points in POINTS:
        t, e, current = sand_curve(points)
        taus = transition_times(t, e, current, 0.0, 100.0)
        wall, cpu = mean_ms(lambda: transition_times(t, e, current, 0.0, 100.0), RUNS)
        print("%-32s %10.1f ms %10.1f ms tau %s" % ("numpy_TransitionTime/%d" % points, wall, cpu,
                                                     "%.4f s" % taus[0] if taus else "none"))
    # The slope at a picked point of 10^7 points, damping 0.9, with the
    # checkpoints of the damped curve built beforehand (as the C++ pick).
    points = POINTS[-1]
    t, e, current = sand_curve(points)
    d = 0.9
    checkpoints = damped(e, d)[::SPACING].copy()
    h = max(2, points // 200)
    first = slope_at(t, e, d, checkpoints, points - 3 * h, h)
    wall, cpu = mean_ms(pick(t, e, d, checkpoints, h), 50)
    print("%-32s %10.3f ms %10.3f ms window %d points, slope %.9g V/s" % (
        "numpy_SlopeAtPick/%d" % points, wall, cpu, 2 * h + 1, first))
    return 0


if __name__ == "__main__":
    sys.exit(main())
