#include "support/diffusioncurve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

namespace diffusion {

namespace {

constexpr double Faraday = 96485.33212;  // C/mol
constexpr double GasConstant = 8.314462618; // J/(mol K)
// The surface fraction from which the species being used up is followed
// along its slope to 0: low enough that Sand's wave is straight there (the
// error is its square), high enough that the background and the double
// layer hardly take any current yet. A crossing counts again only once the
// fraction has risen above `Rearm` times this.
constexpr double Used = 1e-2;
constexpr double Rearm = 2.0;

// Solves a tridiagonal system (lower a, diagonal b, upper c) for d, in place.
void thomas(const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& c,
            std::vector<double>& d, std::vector<double>& scratch)
{
    const std::size_t n = b.size();
    scratch.resize(n);
    double m = b[0];
    d[0] /= m;
    for (std::size_t i = 1; i < n; ++i) {
        scratch[i] = c[i - 1] / m;
        m = b[i] - a[i] * scratch[i];
        d[i] = (d[i] - a[i] * d[i - 1]) / m;
    }
    for (std::size_t i = n - 1; i-- > 0;)
        d[i] -= scratch[i + 1] * d[i + 1];
}

// A uniform number in (0, 1) and a standard Gaussian one from raw 32-bit
// draws, so that the same seed gives the same noise with every library.
double uniform(std::mt19937& rng)
{
    return (double(rng()) + 0.5) / 4294967296.0;
}
double gaussian(std::mt19937& rng)
{
    const double u = uniform(rng);
    const double v = uniform(rng);
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
}

struct Solver {
    const Cell& cell;
    double nf = 0;       // nF/RT, 1/V
    double fluxPerAmp = 0; // surface gradient of the Red fraction per ampere of I_f, 1/(A √s)
    std::vector<double> x, h, volume; // nodes (√s), spacings, control volumes
    std::vector<double> red;          // Red fraction at each node (of bulk Red)
    double e = 0;                     // interface potential, V
    double faradaic = 0, background = 0; // A at the last time

    explicit Solver(const Cell& c, double total)
        : cell(c)
    {
        nf = cell.electrons * Faraday / (GasConstant * cell.temperature);
        fluxPerAmp = std::sqrt(std::numbers::pi) / (2.0 * cell.sandConstant);
        // The first cell resolves the layer grown within a few milliseconds;
        // the grid widens by 4 % a node out to 8 diffusion lengths of the run.
        const double far = 8.0 * std::sqrt(std::max(total, 1.0));
        double step = 0.005;
        x.push_back(0.0);
        while (x.back() < far) {
            x.push_back(x.back() + step);
            step *= 1.04;
        }
        const std::size_t n = x.size();
        h.resize(n - 1);
        for (std::size_t j = 0; j + 1 < n; ++j)
            h[j] = x[j + 1] - x[j];
        volume.assign(n, 0.0);
        volume[0] = h[0] / 2;
        for (std::size_t j = 1; j + 1 < n; ++j)
            volume[j] = (h[j - 1] + h[j]) / 2;
        red.assign(n, 1.0);
        const double ratio = std::max(cell.bulkRatio, 1e-300);
        e = cell.formalPotential + std::log(ratio) / nf;
    }

    double surfaceRed(double potential) const
    {
        // Red(0) = (1 + ρ) / (1 + exp(nf (E - E0))), written so that it never overflows.
        const double u = nf * (potential - cell.formalPotential);
        const double total = 1.0 + cell.bulkRatio;
        return u > 0 ? total * std::exp(-u) / (1.0 + std::exp(-u)) : total / (1.0 + std::exp(u));
    }
    // The slow couple's current at `potential` when Red(0) = ra + rb·q
    // with q = I_f·fluxPerAmp:
    //     I_f = I0 (exp((1-α) u) Red(0) - exp(-α u) Ox(0)),  u = nf (E - E0),
    // solved for I_f (it is linear in it), divided through by the sum of
    // the exponentials so that nothing overflows.
    double kineticCurrent(double potential, double ra, double rb) const
    {
        const double u = std::clamp(nf * (potential - cell.formalPotential), -600.0, 600.0);
        const double total = 1.0 + cell.bulkRatio;
        const double sum = std::exp((1 - cell.alpha) * u) + std::exp(-cell.alpha * u);
        const double oxShare = 1.0 / (1.0 + std::exp(u)); // exp(-α u) / sum
        const double i0 = cell.exchangeCurrent;
        return i0 * (ra - oxShare * total) / (1.0 / sum - i0 * rb * fluxPerAmp);
    }
    double backgroundAt(double potential) const
    {
        const double s = cell.backgroundSlope;
        return cell.backgroundCurrent * (std::exp(std::min((potential - cell.anodicLimit) / s, 600.0)) -
                                         std::exp(std::min(-(potential - cell.cathodicLimit) / s, 600.0)));
    }

    // Advances by dt with the applied current going from i0 to i1 (linear),
    // θ = 1/2 (Crank-Nicolson) or 1 (backward Euler).
    void advance(double dt, double i0, double i1, double theta)
    {
        const std::size_t n = x.size();
        std::vector<double> lo(n, 0.0), di(n, 0.0), up(n, 0.0), ra(n, 0.0), rb(n, 0.0), scratch;
        const double q0 = faradaic * fluxPerAmp;
        for (std::size_t j = 0; j + 1 < n; ++j) {
            const double right = 1.0 / h[j];
            const double left = j > 0 ? 1.0 / h[j - 1] : 0.0;
            di[j] = volume[j] / dt + theta * (left + right);
            up[j] = -theta * right;
            if (j > 0)
                lo[j] = -theta * left;
            double lap = (red[j + 1] - red[j]) * right;
            if (j > 0)
                lap -= (red[j] - red[j - 1]) * left;
            ra[j] = volume[j] / dt * red[j] + (1 - theta) * lap;
        }
        ra[0] -= (1 - theta) * q0;
        rb[0] = -theta;
        // The far end stays at the bulk.
        di[n - 1] = 1.0;
        lo[n - 1] = 0.0;
        ra[n - 1] = 1.0;
        rb[n - 1] = 0.0;
        thomas(lo, di, up, ra, scratch);
        thomas(lo, di, up, rb, scratch);

        // The surface gradient q (∝ I_f) moves Red(0) along ra + q·rb; the
        // charge balance picks the potential whose Nernst ratio it meets.
        const double cdl = cell.doubleLayer;
        const double before = (1 - theta) * (faradaic + background - i0);
        auto residual = [&](double potential, double* f, double* g) {
            *f = cell.exchangeCurrent > 0 ? kineticCurrent(potential, ra[0], rb[0])
                                          : (surfaceRed(potential) - ra[0]) / rb[0] / fluxPerAmp;
            *g = backgroundAt(potential);
            if (cdl > 0)
                return cdl * (potential - e) / dt + theta * (*f + *g - i1) + before;
            return *f + *g - i1;
        };
        double lowE = e - 4.0, highE = e + 4.0, f = 0, g = 0;
        for (int k = 0; k < 80 && highE - lowE > 1e-13; ++k) {
            const double mid = 0.5 * (lowE + highE);
            (residual(mid, &f, &g) > 0 ? highE : lowE) = mid;
        }
        e = 0.5 * (lowE + highE);
        residual(e, &f, &g);
        faradaic = f;
        background = g;
        const double q = f * fluxPerAmp;
        for (std::size_t j = 0; j < n; ++j)
            red[j] = ra[j] + q * rb[j];
    }
};

} // namespace

std::vector<DataPoint> Curve::points() const
{
    std::vector<DataPoint> out(times.size());
    for (std::size_t k = 0; k < times.size(); ++k)
        out[k] = {times[k], currents[k], potentials[k]};
    return out;
}

Curve diffusionCurve(const Case& c)
{
    double total = c.duration;
    if (total <= 0)
        for (const Step& s : c.steps)
            total += s.duration;
    Curve out;
    if (total <= 0 || c.period <= 0)
        return out;

    Solver solver(c.cell, total);
    std::mt19937 rng(c.seed);
    const double maxDt = std::min(c.period / 4, total / 8000);
    const double resistance = c.cell.resistance;

    std::size_t stepIndex = 0;
    double stepStart = 0;
    auto currentAt = [&](double t) {
        if (stepIndex >= c.steps.size())
            return 0.0;
        const Step& s = c.steps[stepIndex];
        return s.current + s.rate * (t - stepStart);
    };
    auto stepEnd = [&] {
        return stepIndex < c.steps.size() ? stepStart + c.steps[stepIndex].duration : total * 2;
    };
    int eulerSteps = 4; // after every change of step: no ringing from the jump
    if (!c.steps.empty())
        out.steps.push_back({0.0, 0.0, false});
    auto nextStep = [&](double t, bool byLimit) {
        out.steps.back().end = t;
        out.steps.back().endedByLimit = byLimit;
        ++stepIndex;
        stepStart = t;
        eulerSteps = 4;
        if (stepIndex < c.steps.size())
            out.steps.push_back({t, 0.0, false});
    };

    // Whether each species may count as used up again (it has been above
    // the mark since its last crossing), and its fraction at the last time.
    const double totalFraction = 1.0 + c.cell.bulkRatio;
    bool armed[2] = {true, c.cell.bulkRatio > Rearm * Used};
    double lastFraction[2] = {1.0, c.cell.bulkRatio};

    double t = 0;
    long sample = 0;
    while (double(sample) * c.period < total) {
        const double sampleTime = double(sample) * c.period;
        if (t >= sampleTime - 1e-12) {
            const double i = currentAt(t);
            out.times.push_back(sampleTime);
            out.currents.push_back(i);
            out.potentials.push_back(solver.e + i * resistance + (c.noise > 0 ? c.noise * gaussian(rng) : 0.0));
            ++sample;
            continue;
        }
        const double dtLimit = eulerSteps > 0 ? maxDt / 4 : maxDt;
        const double next = std::min({t + dtLimit, sampleTime, stepEnd()});
        if (next <= t) { // a step of no length
            nextStep(t, false);
            continue;
        }
        const double dt = next - t;
        const double i0 = currentAt(t);
        const double i1 = currentAt(next);
        solver.advance(dt, i0, i1, eulerSteps > 0 ? 1.0 : 0.5);
        if (eulerSteps > 0)
            --eulerSteps;

        const double fractions[2] = {solver.red[0], totalFraction - solver.red[0]};
        for (int s = 0; s < 2; ++s) {
            if (armed[s] && fractions[s] <= Used && lastFraction[s] > fractions[s]) {
                // Along the last step's slope to where the fraction reaches 0.
                out.transitions.push_back(t + lastFraction[s] * dt / (lastFraction[s] - fractions[s]));
                armed[s] = false;
            } else if (!armed[s] && fractions[s] > Rearm * Used) {
                armed[s] = true;
            }
            lastFraction[s] = fractions[s];
        }
        t = next;

        if (stepIndex < c.steps.size()) {
            const Step& s = c.steps[stepIndex];
            const double read = solver.e + i1 * resistance;
            if (s.limit && ((i1 > 0 && read >= *s.limit) || (i1 < 0 && read <= *s.limit)))
                nextStep(t, true);
            else if (t >= stepEnd() - 1e-12)
                nextStep(t, false);
        }
    }
    if (!out.steps.empty() && stepIndex < c.steps.size())
        out.steps.back().end = std::min(stepEnd(), total);
    return out;
}

AppliedRecord appliedRecord(const std::vector<Step>& steps, const std::vector<StepSpan>& spans)
{
    AppliedRecord record;
    for (std::size_t k = 0; k < spans.size(); ++k) {
        AppliedChange change;
        change.time = spans[k].start;
        change.current = steps[k].current;
        change.slope = steps[k].rate;
        change.cause = k == 0 ? AppliedChange::Cause::Start : AppliedChange::Cause::Step;
        change.kind = steps[k].rate != 0 ? AppliedChange::Kind::Linear : AppliedChange::Kind::Level;
        change.step = int(k) + 1;
        change.line = int(k) + 1;
        change.limit = k > 0 && spans[k - 1].endedByLimit;
        record.push_back(change);
    }
    if (spans.size() == steps.size()) {
        AppliedChange end;
        end.time = spans.back().end;
        end.cause = AppliedChange::Cause::End;
        end.limit = spans.back().endedByLimit;
        record.push_back(end);
    }
    return record;
}

} // namespace diffusion
