#include "testmain.h"

#include "analysis/programanalysis.h"
#include "analysis/transitiontime.h"
#include "core/curvesnapshot.h"
#include "instrument/sim/cellmodel.h"
#include "support/diffusioncurve.h"

#include <QTest>

#include <cmath>
#include <map>
#include <random>
#include <vector>

Q_DECLARE_METATYPE(TransitionMethod)

// Every method on every kind of run, at every noise level, on curves made
// two ways: by the tests' own solution of the diffusion problem and by the
// simulated cell. Each step's τ is compared with the true transition of the
// clean curve (where the solver's reactant is used up at the electrode);
// a step without one must report none. Noise is added to the clean curve,
// seeded, so a kind's curve is solved once.
namespace {

// The steps of each kind, in A, A/s and s; a limit in V.
struct RunKind {
    const char* name;
    std::vector<diffusion::Step> steps;
};

std::vector<RunKind> runKinds()
{
    return {
        {"constant", {{1e-7, 0, 60, {}}}},
        {"reversal", {{1e-7, 0, 30, {}}, {-1e-7, 0, 25, {}}}},
        {"ramp from 0", {{0, 1e-8, 50, {}}}},
        {"ramp from a current", {{4e-8, 4e-9, 50, {}}}},
        {"two steps", {{2e-8, 0, 20, {}}, {2e-7, 0, 30, {}}}},
        {"cyclic with limits", {{1e-7, 0, 60, 0.15}, {-1e-7, 0, 60, -0.15}, {1e-7, 0, 60, 0.15}}},
    };
}

// The simulated cell's couple (E0 60 mV, n 2, 5 % Ox in the bulk, τ 40 s at
// 100 nA) with an ohmic drop, a double layer of 1 nF, and the background
// moved out to ±300 mV, so that the cyclic run's ±150 mV limits are passed
// on the rise and not where the background already takes the current.
// After the reactant is used up the double layer takes the current the
// diffusion no longer brings, so the potential climbs a little later:
// √(4·τ·C·ΔE/i) to the top of the rise, 0.2 s for τ 9 s at 10 nF, which
// is 2 % of such a τ; at 1 nF the steepest point lies within 1 % of it.
CellParameters simulatedCell()
{
    CellParameters p;
    p.doubleLayer = 1e-9;
    p.anodicLimit = 0.3;
    p.cathodicLimit = -0.3;
    return p;
}

diffusion::Cell cellLikeSimulated()
{
    const CellParameters p = simulatedCell();
    diffusion::Cell c;
    c.formalPotential = p.formalPotential;
    c.electrons = p.electrons;
    c.temperature = p.temperature;
    c.bulkRatio = p.bulkRatio;
    c.sandConstant = p.sandCurrent * std::sqrt(p.sandTime);
    c.doubleLayer = p.doubleLayer;
    c.resistance = 1e3;
    c.anodicLimit = p.anodicLimit;
    c.cathodicLimit = p.cathodicLimit;
    c.backgroundCurrent = p.backgroundCurrent;
    c.backgroundSlope = p.backgroundSlope;
    return c;
}

// The same run on the simulated cell's model, read every period, the steps
// ended where the potential passes their limits as the solver's were.
diffusion::Curve simulatedCellCurve(const diffusion::Case& c, const CellParameters& parameters = simulatedCell())
{
    CellModel cell(parameters);
    const double r = c.cell.resistance;
    diffusion::Curve out;
    double total = 0;
    for (const diffusion::Step& s : c.steps)
        total += s.duration;
    const double dt = 0.01;
    std::size_t step = 0;
    double start = 0, t = 0;
    out.steps.push_back({0, 0, false});
    auto current = [&](double at) {
        return step < c.steps.size() ? c.steps[step].current + c.steps[step].rate * (at - start) : 0.0;
    };
    for (long k = 0; double(k) * c.period < total; ++k) {
        const double sample = double(k) * c.period;
        while (t < sample - 1e-9) {
            const double next = std::min(sample, t + dt);
            cell.advance(next - t, current(0.5 * (t + next)));
            t = next;
            if (step >= c.steps.size())
                continue;
            const diffusion::Step& s = c.steps[step];
            const double i = current(t), e = cell.potential(i, r);
            const bool passed = s.limit && ((i > 0 && e >= *s.limit) || (i < 0 && e <= *s.limit));
            if (passed || t >= start + s.duration - 1e-9) {
                out.steps.back().end = t;
                out.steps.back().endedByLimit = passed;
                ++step;
                start = t;
                if (step < c.steps.size())
                    out.steps.push_back({t, 0, false});
            }
        }
        out.times.push_back(sample);
        out.currents.push_back(current(sample));
        out.potentials.push_back(cell.potential(current(sample), r));
    }
    if (step < c.steps.size())
        out.steps.back().end = total;
    return out;
}

double methodTime(const Transition& t, TransitionMethod m)
{
    switch (m) {
    case TransitionMethod::Steepest: return t.steepestTime;
    case TransitionMethod::Tangents: return t.footTime;
    case TransitionMethod::HalfHeight: return t.halfHeightTime;
    }
    return 0;
}

// The foot of the tangents lies before the Sand time by the rounding of the
// wave's top: up to a few per cent with the double layer.
double tolerance(TransitionMethod m) { return m == TransitionMethod::Tangents ? 0.03 : 0.01; }

struct Source {
    const char* name;
    bool simulated;
};

} // namespace

class TransitionSweepTest : public QObject {
    Q_OBJECT
    // Each kind's clean curves, solved once for all its rows: the solver's
    // and the simulated cell's.
    std::map<int, std::pair<diffusion::Curve, diffusion::Curve>> curves_;
    const std::pair<diffusion::Curve, diffusion::Curve>& curves(int kind)
    {
        auto found = curves_.find(kind);
        if (found == curves_.end()) {
            diffusion::Case c;
            c.steps = runKinds()[std::size_t(kind)].steps;
            c.cell = cellLikeSimulated();
            c.period = 0.1;
            found = curves_.emplace(kind, std::pair{diffusion::diffusionCurve(c), simulatedCellCurve(c)}).first;
        }
        return found->second;
    }

private slots:
    void sweep_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("simulated");
        QTest::addColumn<TransitionMethod>("method");
        const std::vector<RunKind> kinds = runKinds();
        for (int k = 0; k < int(kinds.size()); ++k)
            for (const Source source : {Source{"solver", false}, Source{"simulated cell", true}})
                for (TransitionMethod m :
                     {TransitionMethod::Steepest, TransitionMethod::HalfHeight, TransitionMethod::Tangents})
                    QTest::addRow("%s, %s, %s", kinds[std::size_t(k)].name, source.name,
                                  qPrintable(transitionMethodName(m)))
                        << k << source.simulated << m;
    }
    void sweep()
    {
        QFETCH(int, kind);
        QFETCH(bool, simulated);
        QFETCH(TransitionMethod, method);
        const RunKind run = runKinds()[std::size_t(kind)];
        // The truth is the solver's; the simulated cell's curve is its own.
        const diffusion::Curve& truth = curves(kind).first;
        const diffusion::Curve& clean = simulated ? curves(kind).second : truth;
        QVERIFY(!truth.transitions.empty());
        QCOMPARE(clean.steps.size(), truth.steps.size());
        const AppliedRecord record = diffusion::appliedRecord(run.steps, clean.steps);

        double worst = 0;
        for (double noise : {0.0, 1e-5, 3e-5, 1e-4, 3e-4, 1e-3}) {
            for (unsigned seed = 1; seed <= 5; ++seed) {
                std::mt19937 rng(seed);
                std::normal_distribution<double> gauss(0.0, noise > 0 ? noise : 1.0);
                std::vector<DataPoint> points = clean.points();
                if (noise > 0)
                    for (DataPoint& p : points)
                        p.potential += gauss(rng);
                const QString where = QStringLiteral("noise %1 mV, seed %2").arg(noise * 1e3).arg(seed);
                const CurveSnapshot curve = wholeRunCurve(points, record);
                const ProgramAnalysis analysis = analyseAppliedSteps(curve, record, method);
                QCOMPARE(analysis.steps.size(), clean.steps.size());
                for (std::size_t s = 0; s < analysis.steps.size(); ++s) {
                    const StepTransition& step = analysis.steps[s];
                    const diffusion::StepSpan& span = truth.steps[s];
                    // A limit is passed on the rise, just before or after
                    // the reactant is used up.
                    const double end = span.end + (span.endedByLimit ? 0.01 * (span.end - span.start) : 1e-9);
                    std::optional<double> expected;
                    for (double t : truth.transitions)
                        if (t > span.start && t <= end)
                            expected = t - span.start;
                    if (!expected) {
                        QVERIFY2(!step.found, qPrintable(where + QStringLiteral(": a transition at %1 s in step %2")
                                                                     .arg(step.tau)
                                                                     .arg(s + 1)));
                        continue;
                    }
                    QVERIFY2(step.found, qPrintable(where + QStringLiteral(": none in step %1").arg(s + 1)));
                    const double deviation = (step.tau - *expected) / *expected;
                    worst = std::fabs(deviation) > std::fabs(worst) ? deviation : worst;
                    // A limit ends its step a little after the transition.
                    const double allowed = step.atLimit ? 0.01 : tolerance(method);
                    QVERIFY2(std::fabs(deviation) <= allowed,
                             qPrintable(where + QStringLiteral(": step %1 τ %2 s, true %3 s")
                                                    .arg(s + 1)
                                                    .arg(step.tau, 0, 'f', 4)
                                                    .arg(*expected, 0, 'f', 4)));
                    QVERIFY(std::isfinite(step.potential));
                }
                // A constant-current run is analysed as a whole curve too.
                if (run.steps.size() == 1 && run.steps[0].rate == 0) {
                    const TransitionAnalysis whole = findTransitions(wholeRunCurve(points), method);
                    QCOMPARE(whole.transitions.size(), std::size_t(1));
                    const double deviation =
                        (methodTime(whole.transitions[0], method) - truth.transitions[0]) / truth.transitions[0];
                    QVERIFY2(std::fabs(deviation) <= tolerance(method), qPrintable(where));
                }
            }
        }
        qInfo("worst deviation %+.3f %%", worst * 100);
    }

    // The start of a current with the simulated cell's full double layer
    // (1 µF): charging it bends the curve at the start, most of all under a
    // ramp from 0, where it once was taken for the transition at 0.03 mV of
    // noise. At no noise is it; each step reports its real transition, which
    // the double layer delays past the reactant's end (by less than twice
    // the time it takes to swing across 0.6 V at the step's current), and
    // the noise moves by less than 3 % on such broad rises.
    void startNeverCounts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("simulated");
        for (int k : {0, 1, 2, 3, 4})
            for (const Source source : {Source{"solver", false}, Source{"simulated cell", true}})
                QTest::addRow("%s, %s", runKinds()[std::size_t(k)].name, source.name) << k << source.simulated;
    }
    void startNeverCounts()
    {
        QFETCH(int, kind);
        QFETCH(bool, simulated);
        diffusion::Case c;
        c.steps = runKinds()[std::size_t(kind)].steps;
        c.cell = cellLikeSimulated();
        c.cell.doubleLayer = CellParameters().doubleLayer;
        c.period = 0.1;
        const diffusion::Curve truth = diffusion::diffusionCurve(c);
        diffusion::Curve clean = truth;
        if (simulated) {
            CellParameters p = simulatedCell();
            p.doubleLayer = c.cell.doubleLayer;
            clean = simulatedCellCurve(c, p);
        }
        const AppliedRecord record = diffusion::appliedRecord(c.steps, clean.steps);
        std::vector<double> noiseFree;
        for (double noise : {0.0, 1e-5, 3e-5, 1e-4, 3e-4, 1e-3}) {
            for (unsigned seed = 1; seed <= 5; ++seed) {
                std::mt19937 rng(seed);
                std::normal_distribution<double> gauss(0.0, noise > 0 ? noise : 1.0);
                std::vector<DataPoint> points = clean.points();
                if (noise > 0)
                    for (DataPoint& p : points)
                        p.potential += gauss(rng);
                const QString where = QStringLiteral("noise %1 mV, seed %2").arg(noise * 1e3).arg(seed);
                const ProgramAnalysis analysis =
                    analyseAppliedSteps(wholeRunCurve(points, record), record, TransitionMethod::Steepest);
                for (std::size_t s = 0; s < analysis.steps.size(); ++s) {
                    const StepTransition& step = analysis.steps[s];
                    const diffusion::StepSpan& span = truth.steps[s];
                    std::optional<double> expected;
                    for (double t : truth.transitions)
                        if (t > span.start && t <= span.end)
                            expected = t - span.start;
                    QCOMPARE(step.found, expected.has_value());
                    if (!expected)
                        continue;
                    const double swing = c.cell.doubleLayer * 0.6 / std::fabs(c.steps[s].current);
                    QVERIFY2(step.tau >= *expected && step.tau < *expected + 2 * swing,
                             qPrintable(where + QStringLiteral(": step %1 τ %2 s, the reactant used up at %3 s")
                                                    .arg(s + 1)
                                                    .arg(step.tau)
                                                    .arg(*expected)));
                    if (noise == 0)
                        noiseFree.push_back(step.tau);
                    else
                        QVERIFY2(std::fabs(step.tau - noiseFree.at(s)) < 0.03 * noiseFree[s],
                                 qPrintable(where + QStringLiteral(": step %1 τ %2 s, without noise %3 s")
                                                        .arg(s + 1)
                                                        .arg(step.tau)
                                                        .arg(noiseFree[s])));
                }
                if (c.steps.size() == 1) {
                    const TransitionAnalysis whole = findTransitions(wholeRunCurve(points));
                    QVERIFY2(whole.transitions.size() == 1, qPrintable(where));
                    QVERIFY2(whole.transitions[0].time > truth.transitions[0], qPrintable(where));
                }
            }
        }
    }
};

STEPVANE_TEST(TransitionSweepTest)
#include "transitionsweep_test.moc"
