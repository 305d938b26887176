#include "testmain.h"

#include "analysis/analysistext.h"
#include "analysis/sandplotfit.h"
#include "analysis/transitionuncertainty.h"
#include "support/chronopotentiogram.h"
#include "support/diffusioncurve.h"
#include "support/plaincurve.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <tuple>
#include <vector>

Q_DECLARE_METATYPE(TransitionMethod)

namespace {

// The coverage of u(τ) is measured on chronopotentiograms from the tests'
// own solution of the diffusion problem, whose true transition times are
// read off the solution (where the reactant is used up at the electrode).
// Each clean curve is solved once at a fine period; coarser periods take
// every 3rd or 8th of its points, and the noise is added to them, seeded.
enum class Kind { Constant, Reversal, Ramp };
const char* kindName(Kind k)
{
    switch (k) {
    case Kind::Constant: return "constant";
    case Kind::Reversal: return "reversal";
    case Kind::Ramp: return "ramp";
    }
    return "";
}
constexpr Kind Kinds[] = {Kind::Constant, Kind::Reversal, Kind::Ramp};
constexpr double Noises[] = {0.00003, 0.0001, 0.0003, 0.001}; // V
constexpr int Thinnings[] = {1, 3, 8};                       // of the fine period
constexpr double PointsBefore = 2000;                         // before τ at the fine period

// A set of curves: the cell's concentrations (as factors of its Sand
// constant), the transition times the currents aim at, and the first seed
// of the noise. Two disjoint sets: one to find the methods' shares of u on,
// one to check them on.
struct CurveSet {
    std::vector<double> concentrations;
    std::vector<double> taus; // s
    unsigned firstSeed = 1;
    int seeds = 2;            // noisy curves per clean curve, period and noise
};

const CurveSet& checkSet()
{
    static const CurveSet set{{0.75, 1.0}, {20.0, 55.0}, 1, 1};
    return set;
}
const CurveSet& calibrationSet()
{
    static const CurveSet set{{0.6, 1.15}, {15.0, 45.0}, 10001, 1};
    return set;
}

// Three couples: the simulated cell's (n 2, 5 % Ox in the bulk) with a
// double layer of 1 nF and 1 kΩ uncompensated, whose waves are rounded at
// the top; a sharp reversible n 1 couple without either; and a slow n 1
// couple (α 0.5, an exchange current of about 5 % of the currents), whose
// broad waves begin some 150 mV from E0 and climb past 350 mV before the
// reactant is used up, with the background moved out to ±600 mV.
diffusion::Cell cellOf(int k, double concentration)
{
    diffusion::Cell c;
    if (k == 0) {
        c.formalPotential = 0.06;
        c.electrons = 2;
        c.bulkRatio = 0.05;
        c.doubleLayer = 1e-9;
        c.resistance = 1e3;
    } else if (k == 2) {
        c.exchangeCurrent = 5e-9 * concentration;
        c.alpha = 0.5;
        c.anodicLimit = 0.6;
        c.cathodicLimit = -0.6;
    }
    c.sandConstant *= concentration;
    return c;
}
constexpr int Cells = 3;

// One run on one cell: its steps, its clean curve, the step that holds the
// transition measured and the true τ from that step's start.
struct Solved {
    Kind kind = Kind::Constant;
    std::vector<diffusion::Step> steps;
    diffusion::Curve clean;
    std::size_t step = 0;
    double truth = 0;
};

// A constant current that uses the reactant up at `tau`; a reversal after
// half of it (τr about a sixth of it); a ramp from 0.4 of that current whose
// Sand quantity reaches the cell's at `tau`.
Solved solve(Kind kind, const diffusion::Cell& cell, double tau)
{
    Solved s;
    s.kind = kind;
    const double i = cell.sandConstant / std::sqrt(tau);
    const double period = tau / PointsBefore;
    const double tf = 0.5 * tau;
    switch (kind) {
    case Kind::Constant: s.steps = {{i, 0, 1.6 * tau, {}}}; break;
    case Kind::Reversal:
        s.steps = {{i, 0, tf, {}}, {-i, 0, 0.6 * tau, {}}};
        s.step = 1;
        break;
    case Kind::Ramp: s.steps = {{0.4 * i, 0.9 * cell.sandConstant / std::pow(tau, 1.5), 1.5 * tau, {}}}; break;
    }
    diffusion::Case c;
    c.steps = s.steps;
    c.cell = cell;
    c.period = period;
    s.clean = diffusion::diffusionCurve(c);
    const diffusion::StepSpan& span = s.clean.steps.at(s.step);
    for (double t : s.clean.transitions)
        if (t > span.start && t <= span.end) {
            s.truth = t - span.start;
            break;
        }
    return s;
}

// Every `every`th point of `clean` with Gaussian noise of `noise` V.
std::vector<DataPoint> noisyPoints(const diffusion::Curve& clean, int every, double noise, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, noise);
    const std::vector<DataPoint> all = clean.points();
    std::vector<DataPoint> out;
    for (std::size_t k = 0; k < all.size(); k += std::size_t(every)) {
        out.push_back(all[k]);
        out.back().potential += gauss(rng);
    }
    return out;
}

// One measurement of τ on one noisy curve by one method.
struct Measured {
    Kind kind = Kind::Constant;
    int method = 0;
    double noise = 0;
    int every = 1;
    double deviation = 0; // s, τ − the true τ
    double u = 0;         // s
    double width = 0;     // s, the rise's width
    double sandDeviation = 0, sandU = 0; // the ramp's Sand quantity, A·s½
    bool found = false;
};

// τ and u(τ) as the program gives them: a constant current's as a curve
// without a record, the other runs' step by step over the run's record.
Measured measure(const Solved& s, const std::vector<DataPoint>& points, TransitionMethod method)
{
    Measured out;
    out.kind = s.kind;
    out.method = int(method);
    if (s.kind == Kind::Constant) {
        const TransitionAnalysis a =
            findTransitionsWithUncertainty(plainCurve(points, 0, points.back().time), method);
        if (const Transition* t = a.first(); t && std::isfinite(t->time)) {
            out.found = true;
            out.deviation = t->time - s.truth;
            out.u = t->timeUncertainty;
            out.width = t->rise.to - t->rise.from;
        }
        return out;
    }
    const AppliedRecord record = diffusion::appliedRecord(s.steps, s.clean.steps);
    const CurveSnapshot curve = wholeRunCurve(points, record);
    ProgramAnalysis a = analyseAppliedSteps(curve, record, method);
    addUncertainties(a, curve, method);
    if (a.steps.size() <= s.step || !a.steps[s.step].found || a.steps[s.step].transition < 0)
        return out;
    const StepTransition& step = a.steps[s.step];
    out.found = true;
    const Transition* found = a.transitionOf(step);
    out.width = found->rise.to - found->rise.from;
    if (s.kind == Kind::Reversal) {
        if (!a.reversal)
            return Measured{};
        out.deviation = a.reversal->reverseTau - s.truth;
        out.u = a.reversal->reverseTauUncertainty;
    } else {
        out.deviation = step.tau - s.truth;
        out.u = step.tauUncertainty;
        out.sandDeviation = step.sandQuantity - rampSandQuantity(step.current, step.slope, s.truth);
        out.sandU = step.sandQuantityUncertainty;
    }
    return out;
}

std::vector<Measured> measureSet(const CurveSet& set)
{
    std::vector<Measured> out;
    unsigned seed = set.firstSeed;
    for (int cell = 0; cell < Cells; ++cell)
        for (double concentration : set.concentrations)
            for (double tau : set.taus)
                for (Kind kind : Kinds) {
                    const Solved s = solve(kind, cellOf(cell, concentration), tau);
                    if (!(s.truth > 0))
                        qFatal("%s at %g s on cell %d: no true transition", kindName(kind), tau, cell);
                    for (int every : Thinnings)
                        for (double noise : Noises)
                            for (int k = 0; k < set.seeds; ++k) {
                                const std::vector<DataPoint> points = noisyPoints(s.clean, every, noise, seed++);
                                for (int m = 0; m < TransitionMethodCount; ++m) {
                                    Measured r = measure(s, points, transitionMethodFromInt(m));
                                    r.noise = noise;
                                    r.every = every;
                                    out.push_back(r);
                                }
                            }
                }
    return out;
}

bool covered(const Measured& r) { return r.found && std::fabs(r.deviation) <= 2 * r.u; }

// The share of the rise's width one measurement needs for τ ± 2u to cover
// its true τ, with the noise's and the period's parts as they are.
double neededShare(const Measured& r)
{
    const double share = methodShare(transitionMethodFromInt(r.method));
    const double rest = std::max(0.0, r.u * r.u - std::pow(share * r.width, 2));
    return std::sqrt(std::max(0.0, std::pow(r.deviation / 2, 2) - rest)) / r.width;
}

} // namespace

class TransitionUncertaintyTest : public QObject {
    Q_OBJECT
    std::vector<Measured> check_, calibration_;

private slots:
    void initTestCase()
    {
        check_ = measureSet(checkSet());
        calibration_ = measureSet(calibrationSet());
    }

    // The methods' shares of u are what the calibration set asks for: the
    // share of each method that lets τ ± 2u cover the true τ of 95 % of its
    // curves.
    void sharesFromCalibrationSet()
    {
        for (int m = 0; m < TransitionMethodCount; ++m) {
            std::vector<double> needed;
            int coveredCount = 0;
            for (const Measured& r : calibration_)
                if (r.method == m) {
                    QVERIFY(r.found);
                    needed.push_back(neededShare(r));
                    coveredCount += covered(r);
                }
            std::sort(needed.begin(), needed.end());
            const double p95 = needed[std::size_t(0.95 * double(needed.size() - 1))];
            const double coverage = double(coveredCount) / double(needed.size());
            const double share = methodShare(transitionMethodFromInt(m));
            qInfo("%-12s share %.2f, 95 %% of %zu calibration curves need %.3f; coverage %.1f %%",
                  qPrintable(transitionMethodName(transitionMethodFromInt(m))), share, needed.size(), p95,
                  100 * coverage);
            QVERIFY(needed.size() >= 200);
            QVERIFY2(std::fabs(share - p95) <= 0.02, qPrintable(QString::number(p95)));
        }
    }

    // τ ± 2u covers the true τ of the check set's curves (none of them in
    // the calibration set) about as often as a standard uncertainty should:
    // neither much too small nor much too large, for every method.
    void coverage()
    {
        std::map<std::tuple<int, int, double>, std::pair<int, int>> table; // method, kind, noise
        for (int m = 0; m < TransitionMethodCount; ++m) {
            int coveredCount = 0, all = 0, sandCovered = 0, ramps = 0;
            for (const Measured& r : check_) {
                if (r.method != m)
                    continue;
                QVERIFY(r.found);
                ++all;
                coveredCount += covered(r);
                auto& cell = table[{m, int(r.kind), r.noise}];
                cell.first += covered(r);
                ++cell.second;
                if (r.kind == Kind::Ramp) {
                    ++ramps;
                    sandCovered += std::fabs(r.sandDeviation) <= 2 * r.sandU;
                }
            }
            const double share = double(coveredCount) / double(all);
            qInfo("%-12s tau +- 2u covers the true tau of %d of %d curves (%.1f %%); "
                  "the ramp's Sand quantity %d of %d",
                  qPrintable(transitionMethodName(transitionMethodFromInt(m))), coveredCount, all, 100 * share,
                  sandCovered, ramps);
            QVERIFY(all >= 200);
            QVERIFY2(share >= 0.90 && share <= 0.995, qPrintable(QString::number(100 * share)));
        }
        for (const auto& [key, cell] : table)
            qInfo("%-12s %-9s %5.2f mV: %3d of %3d (%.0f %%)",
                  qPrintable(transitionMethodName(transitionMethodFromInt(std::get<0>(key)))),
                  kindName(Kind(std::get<1>(key))), std::get<2>(key) * 1e3, cell.first, cell.second,
                  100.0 * cell.first / cell.second);
    }

    // A step ended at its limit has τ where the reading that passed the
    // limit was taken; the potential passed it somewhere within the period
    // before. τ ± 2u covers that moment, at every period and noise.
    void limitCoverage()
    {
        const diffusion::Cell cell = cellOf(0, 1.0);
        const double tau = 30;
        diffusion::Case c;
        c.steps = {{cell.sandConstant / std::sqrt(tau), 0, 1.6 * tau, 0.15}};
        c.cell = cell;
        c.period = tau / PointsBefore;
        const diffusion::Curve clean = diffusion::diffusionCurve(c);
        QVERIFY(clean.steps.at(0).endedByLimit);
        const double passed = clean.steps[0].end;
        int coveredCount = 0, all = 0;
        unsigned seed = 501;
        for (int every : {1, 3, 8, 20})
            for (double noise : Noises)
                for (int k = 0; k < 3; ++k) {
                    const std::vector<DataPoint> points = noisyPoints(clean, every, noise, seed++);
                    // The run ends at the first reading at or after the
                    // limit was passed.
                    AppliedRecord record = diffusion::appliedRecord(c.steps, clean.steps);
                    const auto reading = std::lower_bound(
                        points.begin(), points.end(), passed - 1e-9,
                        [](const DataPoint& p, double t) { return p.time < t; });
                    QVERIFY(reading != points.end());
                    record.back().time = reading->time;
                    const CurveSnapshot curve = wholeRunCurve(points, record);
                    ProgramAnalysis a = analyseAppliedSteps(curve, record, TransitionMethod::Steepest);
                    addUncertainties(a, curve, TransitionMethod::Steepest);
                    QCOMPARE(a.steps.size(), std::size_t(1));
                    QVERIFY(a.steps[0].atLimit);
                    ++all;
                    coveredCount += std::fabs(a.steps[0].tau - passed) <= 2 * a.steps[0].tauUncertainty;
                }
        qInfo("at the limit, tau +- 2u covers the moment it was passed in %d of %d runs", coveredCount, all);
        QVERIFY2(coveredCount >= 0.95 * all, qPrintable(QString::number(coveredCount)));
    }

    // u grows with the noise of the curve and shrinks with its period.
    void followsNoiseAndPeriod()
    {
        static const Solved s = solve(Kind::Constant, cellOf(0, 1.0), 40);
        const auto u = [](double noise, int every) {
            const std::vector<DataPoint> points = noisyPoints(s.clean, every, noise, 7);
            const CurveSnapshot curve = plainCurve(points, 0, points.back().time);
            const TransitionAnalysis a = findTransitions(curve);
            return a.first() ? transitionUncertainty(curve, *a.first(), TransitionMethod::Steepest)
                             : TauUncertainty{};
        };
        // The fine period is 20 ms.
        const TauUncertainty quiet = u(0.0001, 4), noisy = u(0.003, 4), noisier = u(0.01, 4);
        QVERIFY(quiet.u > 0);
        QVERIFY2(quiet.noise < noisy.noise && noisy.noise < noisier.noise,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(quiet.noise).arg(noisy.noise).arg(noisier.noise)));
        QVERIFY(quiet.u < noisy.u && noisy.u < noisier.u);
        QVERIFY2(noisy.potentialNoise > 0.0025 && noisy.potentialNoise < 0.0035,
                 qPrintable(QString::number(noisy.potentialNoise)));
        const TauUncertainty slow = u(0.001, 16), fast = u(0.001, 4), faster = u(0.001, 1);
        QVERIFY2(slow.u > fast.u && fast.u > faster.u,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(slow.u).arg(fast.u).arg(faster.u)));
        // The same curve gives the same u, to the last digit.
        QCOMPARE(u(0.003, 4).u, noisy.u);
    }

    void propagation()
    {
        // i·τ½ = 1 µA · √25 s: u = 1 µA · 0.1 s / (2 · 5 s½).
        QCOMPARE(sandProductUncertainty(-1e-6, 25, 0.1), 1e-8);
        // A ramp from 1 µA at 0.1 µA/s: |1/(2·5) + 0.1·5| µA·s^-½ · 0.1 s.
        QVERIFY(std::fabs(rampSandQuantityUncertainty(1e-6, 1e-7, 25, 0.1) - 6e-8) < 1e-20);
        QVERIFY(std::isnan(sandProductUncertainty(1e-6, 0, 0.1)));
    }

    void valueTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("u");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one digit") << 22.2849 << 0.0496 << 1.0 << "22.28 ± 0.05 s";
        QTest::newRow("two digits below 3") << 22.2849 << 0.0149 << 1.0 << "22.285 ± 0.015 s";
        QTest::newRow("in minutes") << 600.0 << 6.0 << 60.0 << "10.00 ± 0.10 s";
        QTest::newRow("whole numbers") << 1234.5 << 42.0 << 1.0 << "1230 ± 40 s";
        QTest::newRow("unknown u") << 22.2849 << qQNaN() << 1.0 << "22.28 s";
        QTest::newRow("no u") << 22.2849 << 0.0 << 1.0 << "22.28 s";
    }
    void valueTexts()
    {
        QFETCH(double, value);
        QFETCH(double, u);
        QFETCH(double, factor);
        QFETCH(QString, expected);
        QCOMPARE(valueWithUncertainty(value, u, factor, QStringLiteral("s")), expected);
    }

    void panelShowsUncertainty()
    {
        synthetic::Curve c;
        c.waves = {synthetic::Wave{22.28, 0.1, synthetic::RtOverF / 0.5, false}};
        c.limit = 0.45;
        c.noise = 0.0003;
        c.period = 0.05;
        c.duration = 40;
        const std::vector<DataPoint> points = c.points();
        const CurveSnapshot curve = plainCurve(points, 0, c.duration);
        const QString text = curveAnalysisText(analysis::SlopeAnalysis, curve, TransitionMethod::Steepest);
        QVERIFY2(text.startsWith(QStringLiteral("τ 22.")) && text.contains(QStringLiteral(" ± 0.")) &&
                     text.contains(QStringLiteral(" s (steepest)")),
                 qPrintable(text));
        const QString details = analyseCurve(analysis::SlopeAnalysis, curve, {}, TransitionMethod::Steepest).details;
        QVERIFY2(details.contains(QStringLiteral("|i|·τ½ ")) && details.count(QStringLiteral(" ± ")) == 2,
                 qPrintable(details));
    }
};

STEPVANE_TEST(TransitionUncertaintyTest)
#include "transitionuncertainty_test.moc"
